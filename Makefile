# `make run` and `make test` each bootstrap, configure, build, then run the main job or every test.
JOBS ?= $(shell nproc)
BUILD ?= build/release
ASAN ?= build/asan
CMAKE_FLAGS ?=
# Options of the host front end, e.g. RUN_ARGS='-C diagnostics=1 --run-time 5'.
RUN_ARGS ?= --run-time 1
# Let clones and worktrees of the repository share compiler cache entries.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

# `make fuzz` builds the fuzz targets with clang and libFuzzer and runs each for FUZZ_SECONDS over a
# copy of its corpus (build/fuzz/fuzz-corpus/<name>); inputs it finds stay there, the repository's corpus
# is left alone.
FUZZ ?= build/fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 4

.PHONY: run test bootstrap build build-asan bench clean fuzz

run: build
	$(BUILD)/host/tovo-host $(RUN_ARGS)

test: build build-asan
	cd $(BUILD) && ctest -j$(JOBS) --output-on-failure --timeout 300
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 LSAN_OPTIONS=use_stacks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest -j$(JOBS) --output-on-failure --timeout 600

bootstrap:
	@bash scripts/bootstrap.sh

build: bootstrap
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

build-asan: bootstrap
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVO_SANITIZE=ON -DTOVO_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN) -j$(JOBS)

fuzz: bootstrap
	cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTOVO_FUZZ=ON -DTOVO_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ) -j$(JOBS)
	@bash scripts/fuzz.sh $(FUZZ) $(FUZZ_SECONDS) $(FUZZ_JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build
