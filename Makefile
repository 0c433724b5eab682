# Vimo: `make run` starts the program, `make test` builds and runs every test. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 60
SAN_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all deps configure build run test bench clean gallery screenshots test-asan fuzz-build fuzz-regress fuzz install

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run-vimo $(BUILD)/Sources/vimo $(ARGS)

# The program, its launcher entry, icon and polkit action under PREFIX (~/.local by default).
PREFIX ?= $(HOME)/.local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Every test, then the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, then every fuzz
# target over its corpus.
# A test that fails runs once more (a program on a real X server can lose a race with the window manager on a loaded
# machine); the first failure is still printed in full.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --repeat until-pass:2 $(CTEST_ARGS)
	$(MAKE) test-asan fuzz-regress

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DVIMO_SANITIZE=ON -DVIMO_BUILD_BENCH=OFF

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(SAN_ENV) ctest --test-dir $(ASAN_BUILD) -L '^(unit|ui)$$' --output-on-failure -j $(JOBS)

$(FUZZ_BUILD)/build.ninja: | deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVIMO_FUZZ=ON -DVIMO_BUILD_TESTS=OFF -DVIMO_BUILD_BENCH=OFF

fuzz-build: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target vimo_fuzzers

# Every fuzz target over its seed corpus (what CI runs).
fuzz-regress: fuzz-build
	ctest --test-dir $(FUZZ_BUILD) -L fuzz --output-on-failure -j $(JOBS)

# Open-ended fuzzing for a developer: FUZZ_TIME seconds per target.
fuzz: fuzz-build
	@mkdir -p $(FUZZ_BUILD)/artifacts
	@for f in $(FUZZ_BUILD)/fuzz/fuzz_*; do n=$${f##*/fuzz_}; mkdir -p $(FUZZ_BUILD)/corpus/$$n; echo "== $$n"; \
	  "$$f" -max_total_time=$(FUZZ_TIME) -timeout=10 -rss_limit_mb=4096 -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$n- \
	  $(FUZZ_BUILD)/corpus/$$n fuzz/corpus/$$n || exit 1; done

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] && echo "== $$b" && "$$b" $(BENCH_ARGS); done; true

# Every screenshot tool's views in light and dark as PNG files in one folder, SHOTS; offscreen, with a private home.
SHOTS ?= $(BUILD)/screenshots
screenshots: deps configure
	cmake --build $(BUILD) --target shot_tools bench_panel_x11 -j $(JOBS)
	xargs -d '\n' scripts/screenshots $(SHOTS) < $(BUILD)/shot-tools.txt
	scripts/with-xvfb $(BUILD)/bench/bench_panel_x11 --shots $(SHOTS)

# Only the design library's components; GALLERY_DIR picks the folder.
gallery: deps configure
	cmake --build $(BUILD) --target belor_gallery -j $(JOBS)
	scripts/screenshots $(or $(GALLERY_DIR),$(BUILD)/gallery) $(BUILD)/BelorDesign/belor_gallery

clean:
	rm -rf $(BUILD)
