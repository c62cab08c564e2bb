# The package is built by make deb (scripts/deb.sh) and found through KT4_DEB_DIR; its
# version must be this tree's.
target_compile_definitions(${target} PRIVATE KT4_VERSION="${PROJECT_VERSION}")
