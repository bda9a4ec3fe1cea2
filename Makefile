# SPDX-License-Identifier: GPL-2.0-or-later
# Wraps CMake: `make` builds the program, `make test` builds and runs every test, `make demo`
# runs the sample BBS, `make bench` runs the benchmarks, `make fuzz` runs every fuzz target for
# FUZZ_SECONDS each, `make install` installs a stripped Release build under PREFIX (and DESTDIR,
# when given), `make deb` builds the Debian package.
#
# `make`, `make demo` and `make test` share BUILD: the program is configured alone at first, and
# `make test` adds the tests to the same tree, so nothing is built twice. Release builds for
# `make install` and `make deb` have trees of their own.
BUILD ?= build
RELEASE_BUILD ?= build-release
DEB_BUILD ?= build-deb
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_BUILD ?= build-fuzz
FUZZ_CXX ?= clang++
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

.PHONY: all build test demo bench fuzz install deb clean

all: build

# The first configuration leaves out the tests and benchmarks; a later one keeps the tree's.
build:
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) -DSKAV_TESTS=OFF -DSKAV_BENCH=OFF >/dev/null; fi
	cmake --build $(BUILD) -j $(JOBS) --target skav

test:
	cmake -S . -B $(BUILD) -DSKAV_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	examples/demo.sh $(BUILD)/skav

bench:
	cmake -S . -B $(BUILD) -DSKAV_BENCH=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	@if [ -x $(BUILD)/skav_bench ]; then $(BUILD)/skav_bench; \
	else echo "make bench: Google Benchmark is not installed (Debian: libbenchmark-dev)"; fi

fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DSKAV_FUZZ=ON \
	  -DSKAV_TESTS=OFF -DSKAV_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

install:
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DSKAV_TESTS=OFF -DSKAV_BENCH=OFF \
	  >/dev/null
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_BUILD) --strip --prefix "$(PREFIX)"

deb:
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DSKAV_TESTS=OFF -DSKAV_BENCH=OFF \
	  -DSKAV_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB
	@ls $(DEB_BUILD)/skav_*.deb

clean:
	rm -rf $(BUILD) $(RELEASE_BUILD) $(DEB_BUILD) $(FUZZ_BUILD)
