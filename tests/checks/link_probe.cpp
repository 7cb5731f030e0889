// One call of an outside library's function (LIBRARY_FUNCTION), declared here instead of through
// the library's header, which check-layers refuses outside the library's own part: so only the
// link can stop it. The link tests link it with each part of the platform in turn; it never runs.
extern "C" const char* LIBRARY_FUNCTION();

int main() {
  return LIBRARY_FUNCTION() != nullptr ? 0 : 1;
}
