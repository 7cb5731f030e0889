# HOBBYDEX: build, run and test. CMake does the work; this file names the everyday commands.
#
#   make            build build/hobbydex
#   make run        build and start the program in ./collection (DIR=path for another)
#   make demo       build a sample collection in ./demo (once) and start the program there
#   make test       build with AddressSanitizer and UndefinedBehaviorSanitizer, run every test;
#                   then the threaded ones (store, record queue, command line) with ThreadSanitizer
#   make fuzz       the keystroke fuzzer at length, with random seeds
#   make bench      build and run the benchmark
#   make install    install the program and its manual page (PREFIX=/usr/local)
#   make package    build the Debian package build/hobbydex_1.0-1_ARCH.deb
#   make deps       install the Debian packages building needs; make test-deps: testing as well

DIR ?= collection
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run demo test test-threads release fuzz bench install package deps test-deps
.PHONY: check-build-deps check-test-deps check-package-deps clean

all: build

# The Debian packages each target needs. `make deps` and `make test-deps` install what is
# missing without asking; the other targets check first and offer to (tools/check-deps).
deps:
	@./tools/check-deps --yes build

test-deps:
	@./tools/check-deps --yes build test package

check-build-deps:
	@./tools/check-deps build

check-test-deps:
	@./tools/check-deps build test package

check-package-deps:
	@./tools/check-deps build package

build: check-build-deps
	@cmake -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build build --target hobbydex -j $(JOBS) -- --no-print-directory

run: build
	@mkdir -p "$(DIR)"
	@cd "$(DIR)" && "$(CURDIR)/build/hobbydex"

demo: build
	@cmake --build build --target hobbydex_demo -j $(JOBS) -- --no-print-directory
	@[ -e demo/CARDFILE.DAT ] || ./build/tools/hobbydex_demo demo
	@cd demo && "$(CURDIR)/build/hobbydex"

# The tests run in the sanitizer build; the Release build beside it must compile without a
# warning, and its Debian package is among what the tests check.
test: check-test-deps release
	@cmake -S . -B build-test -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug -DHOBBYDEX_TESTS=ON -DHOBBYDEX_SANITIZE=ON \
	  -DHOBBYDEX_PACKAGE_DIR="$(CURDIR)/build-release" >/dev/null
	@cmake --build build-test -j $(JOBS) -- --no-print-directory
	@cd build-test && { ctest --output-on-failure -j $(JOBS); echo $$? >ctest.status; } | ../tools/narrow-ctest; \
	  exit "$$(cat ctest.status)"
	@$(MAKE) --no-print-directory test-threads

# The tests of the code that runs threads, built with ThreadSanitizer: any report fails them.
# Without address randomisation (setarch -R): GCC 12's ThreadSanitizer aborts on kernels that
# randomise mmap more than it expects.
THREADED_TESTS = platform_store_test platform_record_queue_test cli_test
space := $(subst ,, )
test-threads: check-test-deps
	@cmake -S . -B build-tsan -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug -DHOBBYDEX_TESTS=ON -DHOBBYDEX_TSAN=ON >/dev/null
	@cmake --build build-tsan --target $(THREADED_TESTS) -j $(JOBS) -- --no-print-directory
	@cd build-tsan && { TSAN_OPTIONS="halt_on_error=1 exitcode=66 $$TSAN_OPTIONS" setarch -R \
	  ctest --output-on-failure -j $(JOBS) -L "^($(subst $(space),|,$(THREADED_TESTS)))$$"; \
	  echo $$? >ctest.status; } | ../tools/narrow-ctest; exit "$$(cat ctest.status)"

# The Release program, demo maker and package, with every warning an error.
release: check-package-deps
	@cmake -S . -B build-release -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
	@cmake --build build-release -j $(JOBS) -- --no-print-directory
	@cd build-release && { cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }; }

# The keystroke fuzzer at length, in the sanitizer build of `make test`: every case in its own
# process, HOBBYDEX_FUZZ_RUNS runs each (200) from HOBBYDEX_FUZZ_SEED (random). A failing run
# prints its seed and the command that replays it.
fuzz: check-test-deps
	@cmake -S . -B build-test -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug -DHOBBYDEX_TESTS=ON -DHOBBYDEX_SANITIZE=ON >/dev/null
	@cmake --build build-test --target fuzz_test -j $(JOBS) -- --no-print-directory
	@cd build-test && export HOBBYDEX_FUZZ_RUNS=$${HOBBYDEX_FUZZ_RUNS:-200} HOBBYDEX_FUZZ_SEED=$${HOBBYDEX_FUZZ_SEED:-random}; \
	  tests/fuzz/fuzz_test --gtest_list_tests | awk '/^[^ ]/ { suite = $$1 } /^  / { print suite $$1 }' | \
	  xargs -P $(JOBS) -I{} tests/fuzz/fuzz_test --gtest_filter={} --gtest_brief=1 \
	  && echo "fuzz: no failures" || { echo "fuzz: FAILED (see the replay lines above)"; exit 1; }

bench: check-test-deps
	@cmake -S . -B build-bench -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DHOBBYDEX_BENCH=ON >/dev/null
	@cmake --build build-bench --target hobbydex_bench -j $(JOBS) -- --no-print-directory
	@./build-bench/bench/hobbydex_bench

install: build
	@cmake --install build --prefix $(PREFIX)

# A package of the program and its manual page for Debian 12 and later of this architecture
# (apt install ./build/hobbydex_1.0-1_amd64.deb); its Depends come from dpkg-shlibdeps.
package: check-package-deps build
	@cd build && { cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }; } && ls "$(CURDIR)"/build/hobbydex_*.deb

clean:
	rm -rf build build-test build-tsan build-bench build-release
