# Vimo: `make run` starts the program, `make test` builds and runs every test. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build run test bench clean gallery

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

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_ARGS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b" $(BENCH_ARGS); done; true

# Renders every design-library component in light and dark; GALLERY_DIR picks the folder.
gallery: deps configure
	cmake --build $(BUILD) --target belor_gallery -j $(JOBS)
	$(BUILD)/BelorDesign/belor_gallery $(or $(GALLERY_DIR),$(BUILD)/gallery)

clean:
	rm -rf $(BUILD)
