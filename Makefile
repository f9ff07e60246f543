# make run  - install what is missing, build, start the program
# make test - install what is missing, build, run every test headless, then again under
#             sanitizers with bounded fuzzing (scripts/sanitizer-suites)
# make fuzz - run the fuzz targets for FUZZ_SECONDS each (default 600), side by side
# make package - the Debian package, build/orvane-sound-modual_<version>_<arch>.deb
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test fuzz screenshots bench package install clean

all: build

deps:
	@bash scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/bin/orvane-sound-modual

test: build
	QT_QPA_PLATFORM=offscreen bash scripts/ctest-contained $(BUILD) --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) bash scripts/sanitizer-suites asan tsan

FUZZ_SECONDS ?= 600
fuzz: deps
	JOBS=$(JOBS) bash scripts/sanitizer-suites fuzz-build
	bash tests/fuzz/run build-asan $(FUZZ_SECONDS)

screenshots: build
	bash scripts/screenshots $(BUILD) shots

bench: build
	bash bench/run $(BUILD)

package: build
	cd $(BUILD) && cpack -G DEB

# Installs the built tree; installs no Debian packages, so it needs no root for that.
install: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) build-asan build-tsan
