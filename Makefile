# Wraps CMake: `make` builds, `make test` runs every test, `make demo` runs the sample BBS,
# `make bench` runs the benchmarks, `make fuzz` runs every fuzz target for FUZZ_SECONDS each,
# `make install` installs under PREFIX (and DESTDIR, when given).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_BUILD ?= build-fuzz
FUZZ_CXX ?= clang++
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

.PHONY: all build test demo bench fuzz install clean

all: build

build:
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@if [ -x examples/demo.sh ]; then examples/demo.sh $(BUILD)/skav; \
	else echo "make demo: the sample BBS is not bundled yet"; fi

bench: build
	@if [ -x $(BUILD)/skav_bench ]; then $(BUILD)/skav_bench; \
	else echo "make bench: Google Benchmark is not installed (Debian: libbenchmark-dev)"; fi

fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DSKAV_FUZZ=ON \
	  -DSKAV_TESTS=OFF -DSKAV_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
