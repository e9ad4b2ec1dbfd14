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
  <QDateTime> <QFile> <QFileInfo> <QDir> <QBuffer> <QCoreApplication> <QTimer> <QThread> <QPointer> <QSettings>)
set(QOR_PCH_NET <QHostAddress> <QTcpSocket> <QTcpServer> <QUdpSocket>)
set(QOR_PCH_GUI <QImage> <QPainter> <QWidget> <QDialog> <QLabel> <QLineEdit> <QPushButton>
  <QVBoxLayout> <QHBoxLayout> <QGridLayout>)
set(QOR_PCH_TEST <gtest/gtest.h> <QTemporaryDir>)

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
    list(APPEND headers <gtest/gtest.h>)
    if(NOT tier STREQUAL "STD")
      list(APPEND headers <QTemporaryDir>)
    endif()
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
