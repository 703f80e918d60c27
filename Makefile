BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

DEMO_DIR ?= $(BUILD_DIR)/demo
SANITIZE_DIR ?= build-sanitize
CRASH_TRIALS ?= 1000
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=

# More cache settings for the build folder, e.g. CMAKE_ARGS=-DKESTRO_WERROR=ON.
CMAKE_ARGS ?=

WIN_BUILD_DIR ?= build-windows
HOST_TOOLS_DIR ?= build-host-tools
KESTRO_WIN_DEPS ?= $(HOME)/.cache/kestro-windows
export KESTRO_WIN_DEPS

.PHONY: run demo test test-sanitize build deps configure bench clean format fuzz crash-trials \
	tidy windows test-windows windows-installer

deps:
	@./scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/kestro

# The program on a generated demo register in a folder of its own (its window
# state too): the user's data folder is never touched.
demo: build
	@cmake --build $(BUILD_DIR) --target make_demo_register >/dev/null
	@[ -f $(DEMO_DIR)/data/clients.json ] || ./$(BUILD_DIR)/make_demo_register $(DEMO_DIR)/data
	KESTRO_DATA_DIR=$(abspath $(DEMO_DIR))/data XDG_CONFIG_HOME=$(abspath $(DEMO_DIR))/config \
		./$(BUILD_DIR)/kestro

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# clang-tidy with the checks of .clang-tidy over our own sources, on the
# build folder's compile commands (built first, for the generated headers);
# any finding fails.
tidy: build
	@./scripts/install-deps tidy
	@./scripts/tidy $(BUILD_DIR) $(JOBS)

bench: build
	./$(BUILD_DIR)/bench/kestro_bench

# Builds the fuzz targets with clang, ASan and UBSan, and runs each for
# FUZZ_SECONDS (e.g. make fuzz FUZZ_SECONDS=1800; FUZZ_TARGETS picks some).
fuzz:
	@./scripts/install-deps proofs
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DKESTRO_FUZZ=ON -DKESTRO_BUILD_UI=OFF -DKESTRO_BUILD_TESTS=OFF \
		-DKESTRO_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	@./scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Every test again, on a build of everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (the first finding fails the test).
test-sanitize:
	@./scripts/install-deps
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DKESTRO_SANITIZE=ON -DKESTRO_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen \
		ASAN_OPTIONS=detect_stack_use_after_return=1:strict_string_checks=1 \
		UBSAN_OPTIONS=print_stacktrace=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
		ctest --output-on-failure -j $(JOBS)

# Kills the save path CRASH_TRIALS times while it saves a 10,000-client
# register and checks that clients.json is always the old or the new content.
crash-trials: build
	@cmake --build $(BUILD_DIR) --target crash_trial_driver >/dev/null
	@./scripts/crash-trials $(BUILD_DIR) $(CRASH_TRIALS)

# The Windows program, cross-built with MinGW-w64: kestro.exe and every test
# program in $(WIN_BUILD_DIR) with the DLLs, Qt plugins and Qt's Russian
# translation beside them. The first run builds the toolchain (Qt for
# Windows: long) into $(KESTRO_WIN_DEPS).
# The icon masks are made by tools/icon_masks built for this machine
# ($(HOST_TOOLS_DIR)): a cross build cannot run what it compiles.
windows:
	@./scripts/windows-toolchain
	@cmake -S tools/icon_masks -B $(HOST_TOOLS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(HOST_TOOLS_DIR) -j $(JOBS)
	@cmake -S . -B $(WIN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake -DKESTRO_BUILD_BENCH=OFF \
		-DKESTRO_HOST_ICON_MASKS=$(abspath $(HOST_TOOLS_DIR))/icon_masks >/dev/null
	@cmake --build $(WIN_BUILD_DIR) -j $(JOBS)

# Every test program under Wine (headless, in a private Wine prefix, one at a
# time: the programs share the prefix's registry).
test-windows: windows
	@cmake --build $(WIN_BUILD_DIR) --target wine_prefix
	cd $(WIN_BUILD_DIR) && xvfb-run -a -s '-screen 0 1600x900x24' \
		ctest --output-on-failure -j 1

# The setup program and the portable zip, then the setup tested under Wine.
windows-installer: windows
	@./scripts/windows-package $(WIN_BUILD_DIR)
	@./scripts/test-windows-installer $(WIN_BUILD_DIR)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR)
