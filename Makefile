# Wraps CMake: `make` builds, `make test` runs every test, `make demo` runs the sample BBS,
# `make bench` runs the benchmarks.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test demo bench clean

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

clean:
	rm -rf $(BUILD)
