#include "data/open_files.h"

#include <string>

#include "data/files.h"
#include "platform/ui/screen.h"
#include "platform/ui/stop_box.h"
#include "platform/ui/types.h"

namespace {

constexpr uint8_t kStatusColours = 0x07;   // white on black
constexpr uint8_t kRebuildColours = 0x70;  // black on white

// Writes a text centred in the 80 columns of the status line, in the current colours.
void status_line(const std::string& text) {
  std::string line = text.substr(0, platform::kScreenCols);
  const size_t left = (platform::kScreenCols - line.size()) / 2;
  line.insert(0, left, ' ');
  line.resize(platform::kScreenCols, ' ');
  platform::screen().write(platform::kScreenRows, 1, line);
  platform::refresh();
}

// The stop message is built afresh for every showing, from the error current at that time.
// Temporary files that could not be written are no fault of the file named: the status line
// names the temporary directory and the system's reason.
[[noreturn]] void stop(const std::string& prefix, const std::string& name,
                       const std::string& separator) {
  const platform::StoreError& e = platform::store_error();
  if (e.number == platform::StoreError::kTempError && !e.detail.empty()) {
    platform::screen().set_colours(kStatusColours);
    status_line("TEMPORARY DIRECTORY " + e.detail);
  }
  for (;;) platform::stop_box(prefix + name + separator + platform::error_text());
}

}  // namespace

void G_OPENFILES2(platform::IndexedFile& file) {
  // The name is kept without the blanks a fixed-width name would carry, so that the error
  // text stays inside the part of the message the stop box shows.
  const platform::String<64> file_name(file.name());
  const std::string name(file_name.trimmed());
  auto& s = platform::screen();

  status_line("OPENING FILE: " + name);
  file.open();
  if (platform::error_text().empty()) return;

  switch (platform::error_code()) {
    case platform::StoreError::kRebuildKeys:
      s.set_colours(kRebuildColours);
      status_line("REBUILDING KEY FILES FOR " + name);
      file.rebuild_keys();
      if (!platform::error_text().empty()) stop("Cannot Build ", name, " - Error: ");
      s.set_colours(kStatusColours);
      s.fill({platform::kScreenRows, 1, platform::kScreenRows, platform::kScreenCols}, ' ',
             s.colours());
      platform::refresh();
      return;
    case platform::StoreError::kFileNotFound:
      file.create();
      if (!platform::error_text().empty()) stop("Cannot Create ", name, " - Error: ");
      return;
    case platform::StoreError::kMemoNotFound:
      stop("Cannot Open Memo File for ", name, "");
    default:
      stop("Cannot Open ", name, " - Error: ");
  }
}

void G_OPENFILES() {
  G_OPENFILES2(CARDFILE);
  G_OPENFILES2(GRADES);
  G_OPENFILES2(CARDCOMP);
  G_OPENFILES2(TEAMS);
  G_OPENFILES2(CATEGORY);
  G_OPENFILES2(WANTLIST);
  G_OPENFILES2(WANTS);
  platform::screen().clear();
}
