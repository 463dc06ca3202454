// The window needs a QApplication, which gtest's own main does not make.
// Without a display the offscreen platform is used, and the program's Qt
// settings are read from an empty folder of their own.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir Config;
    qputenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication App(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnock Converter"));
    return RUN_ALL_TESTS();
}
