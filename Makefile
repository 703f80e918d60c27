BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=

.PHONY: run test build deps configure bench clean format fuzz

deps:
	@./scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/kestro

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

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

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR)
