# HOBBYDEX: build, run and test. CMake does the work; this file names the everyday commands.
#
#   make            build build/hobbydex
#   make run        build and start the program in ./collection (DIR=path for another)
#   make test       build with AddressSanitizer and UndefinedBehaviorSanitizer, run every test
#   make bench      build and run the benchmark
#   make install    install the program and its manual page (PREFIX=/usr/local)

DIR ?= collection
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run demo test bench install deps clean

all: build

deps:
	@./tools/check-deps

build: deps
	@cmake -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build build --target hobbydex -j $(JOBS) -- --no-print-directory

run: build
	@mkdir -p "$(DIR)"
	@cd "$(DIR)" && "$(CURDIR)/build/hobbydex"

demo: build
	@cmake --build build --target hobbydex_demo -j $(JOBS) -- --no-print-directory
	@[ -e demo/CARDFILE.DAT ] || ./build/tools/hobbydex_demo demo
	@cd demo && "$(CURDIR)/build/hobbydex"

test: deps
	@cmake -S . -B build-test -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug -DHOBBYDEX_TESTS=ON -DHOBBYDEX_SANITIZE=ON >/dev/null
	@cmake --build build-test -j $(JOBS) -- --no-print-directory
	@cd build-test && ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B build-bench -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DHOBBYDEX_BENCH=ON >/dev/null
	@cmake --build build-bench --target hobbydex_bench -j $(JOBS) -- --no-print-directory
	@./build-bench/bench/hobbydex_bench

install: build
	@cmake --install build --prefix $(PREFIX)

clean:
	rm -rf build build-test build-bench
