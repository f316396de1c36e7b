# The layers of the program's logic, lowest first, and the folders each one
# uses. The build links exactly these (one library per folder), and the
# layer check of the test suite fails on an #include that goes outside them.
# Every logic folder may also use the platform layer's interface
# (platform/*.h), never its backends (platform/qt/, platform/posix/) or Qt.
set(KLEMMORA_LAYERS sheet cycle stats storage update support app)
set(KLEMMORA_USES_sheet "")
set(KLEMMORA_USES_cycle sheet)
set(KLEMMORA_USES_stats cycle)
set(KLEMMORA_USES_storage sheet cycle)
set(KLEMMORA_USES_update "")
set(KLEMMORA_USES_support "")
set(KLEMMORA_USES_app sheet cycle stats storage update support)
