# The two commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR := build
APP_DIR := $(BUILD_DIR)/app
JOBS ?= $(shell nproc)

.PHONY: run app test deps configure build bench package clean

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

# build/tarvel_<version>_amd64.deb for schools (see the README's section for administrators).
package: build
	cmake --build $(BUILD_DIR) --target package

bench: build
	$(BUILD_DIR)/bench/tarvel_bench
	$(BUILD_DIR)/bench/gui/tarvel_gui_bench

clean:
	rm -rf $(BUILD_DIR)
