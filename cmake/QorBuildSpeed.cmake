# Build speed: unity builds and precompiled headers. Both are on in every build where they pay, not in the test
# script's alone, so that a clash they bring out shows up at once.
#
# Unity builds: a target's units are compiled in batches, each batch as one unit, so the headers they share are
# parsed, and the inline functions and templates they use are instantiated and optimised, once per batch. Names in
# a unit's anonymous namespace must therefore differ from those of the other units of its target.
# QOR_UNITY_BATCH_SIZE=0 puts all of a target's units in one batch, which shows every clash at once. They pay with
# gcc (a fifth less compile time over the precompiled headers) and in the test script's sanitised clang builds
# (about a third less), which turn them on; a plain clang build keeps every unit apart, so an include a unit
# forgets still shows there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(qor_unity_default ON)
else()
  set(qor_unity_default OFF)
endif()
option(QOR_UNITY "Compile each target's units in batches (unity build)" ${qor_unity_default})
set(QOR_UNITY_BATCH_SIZE 8 CACHE STRING "Units in one batch of a unity build (0: a target's units all in one)")
if(QOR_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QOR_UNITY_BATCH_SIZE})
  # gcc takes every unit of a batch for a header and so warns of each test fixture from an anonymous namespace
  # that a test derives from; within a unit of its own that is no fault.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endif()

# Precompiled headers: the standard, Qt and GoogleTest headers that nearly every unit includes are parsed once per
# target instead of once per unit. Only outside headers go in, so editing a project header rebuilds no more than
# it did. A target gets the set its link libraries make visible:
#   STD   the standard library alone (a target that sees no Qt)
#   CORE  with Qt Core          NET  with Qt Core and Network          GUI  with every Qt module Qorcore uses
# and TEST adds GoogleTest. QOR_PCH=OFF builds without them. <QApplication> stays out: it declares X11's global
# Display in every unit, where a unit's own Display() would then be ambiguous.
option(QOR_PCH "Precompile the standard, Qt and GoogleTest headers each target uses" ON)

set(QOR_PCH_STD <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <functional> <map> <memory>
  <mutex> <optional> <set> <string> <thread> <utility> <vector>)
set(QOR_PCH_CORE <QtGlobal> <QObject> <QString> <QStringList> <QByteArray> <QList> <QHash> <QMap> <QVariant>
  <QDateTime> <QFile> <QFileInfo> <QDir> <QBuffer> <QCoreApplication> <QTimer> <QThread> <QPointer> <QSettings>
  <QTemporaryDir>)
set(QOR_PCH_NET <QHostAddress> <QTcpSocket> <QTcpServer> <QUdpSocket>)
set(QOR_PCH_GUI <QImage> <QPainter> <QWidget> <QDialog> <QLabel> <QLineEdit> <QPushButton>
  <QVBoxLayout> <QHBoxLayout> <QGridLayout>)
set(QOR_PCH_TEST <gtest/gtest.h>)

# qor_precompile(<target> STD|CORE|NET|GUI [TEST])
function(qor_precompile target tier)
  cmake_parse_arguments(ARG "TEST" "" "" ${ARGN})
  if(NOT QOR_PCH)
    return()
  endif()
  set(headers ${QOR_PCH_STD})
  if(tier STREQUAL "CORE" OR tier STREQUAL "NET" OR tier STREQUAL "GUI")
    list(APPEND headers ${QOR_PCH_CORE})
  endif()
  if(tier STREQUAL "NET" OR tier STREQUAL "GUI")
    list(APPEND headers ${QOR_PCH_NET})
  endif()
  if(tier STREQUAL "GUI")
    list(APPEND headers ${QOR_PCH_GUI})
  endif()
  if(ARG_TEST)
    list(APPEND headers ${QOR_PCH_TEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
