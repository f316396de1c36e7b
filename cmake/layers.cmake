# SPDX-License-Identifier: GPL-3.0-or-later
# The layers of the program's logic, lowest first, and the folders each one
# uses. The build links exactly these (one library per folder), and the
# layer check of the test suite fails on an #include that goes outside them.
# Every logic folder may also use the platform layer's interface
# (platform/*.h), never its backends (platform/qt/, platform/posix/) or Qt.
set(KLEMMORA_LAYERS sheet cycle stats storage update support
  app/state app/view app/dialogs app/editing app/files app/marks app/countdown app/core)
set(KLEMMORA_USES_sheet "")
set(KLEMMORA_USES_cycle sheet)
set(KLEMMORA_USES_stats cycle)
set(KLEMMORA_USES_storage sheet cycle)
set(KLEMMORA_USES_update "")
set(KLEMMORA_USES_support "")
# The program itself, grouped by feature, lowest first. app/state holds App,
# the state of the whole run, and the records it is made of; every folder
# above it works on App. No folder uses one listed after it, so there is no
# include circle between them (the layer check also looks for one).
set(KLEMMORA_USES_app/state sheet cycle stats storage update support)
set(KLEMMORA_USES_app/view app/state)
set(KLEMMORA_USES_app/dialogs app/view)
set(KLEMMORA_USES_app/editing app/view)
set(KLEMMORA_USES_app/files app/dialogs)
set(KLEMMORA_USES_app/marks app/files)
set(KLEMMORA_USES_app/countdown app/marks)
set(KLEMMORA_USES_app/core app/countdown app/editing)
# The layers that call the platform layer (platform/*.h). They link its
# implementation through klemmora_platform_layer, which the build points at
# its backend (Qt or Win32) for linking only, so no Qt header reaches them.
set(KLEMMORA_PLATFORM_USERS storage app/state app/view app/dialogs app/editing app/files app/marks
  app/countdown app/core)

# The platform layer's parts and the set-up program, for the layer check (the
# build links these by hand). "platform" is the interface: only the headers
# directly in platform/; every other folder under it must be named here.
set(KLEMMORA_PLATFORM_PARTS platform platform/common platform/posix
  platform/qt platform/qt/modules platform/win32 setup)
set(KLEMMORA_USES_platform "")
set(KLEMMORA_USES_platform/common platform)
set(KLEMMORA_USES_platform/posix platform)
set(KLEMMORA_USES_platform/qt platform platform/common platform/posix setup)
set(KLEMMORA_USES_platform/qt/modules platform/qt)
set(KLEMMORA_USES_platform/win32 platform platform/common setup)
set(KLEMMORA_USES_setup platform)
# The only parts that may include Qt.
set(KLEMMORA_QT_PARTS platform/qt platform/qt/modules setup)
# The calls only the tests, the benchmarks and the fuzzers make: the
# backends implement them; nothing else of the program may include them.
set(KLEMMORA_TESTING_HEADER platform/testing.h)
set(KLEMMORA_TESTING_IMPLEMENTERS platform/posix platform/qt platform/win32)
