# The two commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR := build
APP_DIR := $(BUILD_DIR)/app
JOBS ?= $(shell nproc)

.PHONY: run app test deps configure build bench clean

run: app
	cd $(APP_DIR) && ./tarvel

app: build

deps:
	./scripts/install-deps.sh

configure: deps
	cmake --preset default

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD_DIR)/bench/tarvel_bench
	$(BUILD_DIR)/bench/gui/tarvel_gui_bench

clean:
	rm -rf $(BUILD_DIR)
