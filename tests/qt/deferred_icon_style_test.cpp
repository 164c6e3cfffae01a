// The program's style: making and showing a main window with a menu bar
// opens none of Qt's image-format plugins (among them the SVG one, which
// brings the Qt SVG library); the menu bar's arrow is read when it is first
// drawn, and it and every other icon look as the default style draws them.
// A test program of its own, so that nothing before it has opened them.
#include "qt/deferred_icon_style.h"

#include <gtest/gtest.h>

#include <link.h>

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyleFactory>
#include <QTest>
#include <cstring>
#include <memory>

namespace quorbit::qt {
namespace {

// How many of Qt's image-format plugins the process has loaded.
int LoadedImagePlugins() {
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/imageformats/"))
                ++*static_cast<int*>(data);
            return 0;
        },
        &count);
    return count;
}

bool ImagePluginsInstalled() {
    const QDir dir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/imageformats");
    return !dir.entryList({"*.so"}, QDir::Files).isEmpty();
}

QImage ImageOf(const QIcon& icon) {
    return icon.pixmap(QSize(16, 16)).toImage();
}

TEST(DeferredIconStyleTest, AMenuBarOpensNoImagePluginUntilItsArrowIsDrawn) {
    ASSERT_EQ(LoadedImagePlugins(), 0) << "something before this test read an image";
    const QString base = QApplication::style()->name();
    auto* style = new DeferredIconStyle(base);
    QApplication::setStyle(style);
    EXPECT_EQ(style->baseStyle()->name(), base); // the style -style or the desktop chose
    {
        QMainWindow window;
        window.menuBar()->addMenu("&File")->addAction("&Open");
        window.menuBar()->addMenu("&Help");
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(LoadedImagePlugins(), 0);
    }

    // The arrow when it is needed: the default style's own image.
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(base));
    for (const auto icon :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon deferred = QApplication::style()->standardIcon(icon);
        EXPECT_FALSE(deferred.isNull());
        const QImage image = ImageOf(deferred);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image, ImageOf(plain->standardIcon(icon)));
    }
    // Reading it is what opens the plugins, so the check above could fail.
    if (ImagePluginsInstalled()) {
        EXPECT_GT(LoadedImagePlugins(), 0);
    }
    // Every other icon is the default style's, untouched.
    EXPECT_EQ(ImageOf(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical)),
              ImageOf(plain->standardIcon(QStyle::SP_MessageBoxCritical)));
}

} // namespace
} // namespace quorbit::qt
