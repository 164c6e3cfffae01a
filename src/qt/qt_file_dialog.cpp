#include "qt/qt_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QStringList>
#include <QTreeView>
#include <algorithm>

namespace quorbit::qt {
namespace {

QString FromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

QString NameFilterOf(const platform::FileFilter& filter) {
    QString patterns = FromUtf8(filter.pattern);
    patterns.replace(';', ' ');
    const QString description = FromUtf8(filter.description);
    if (description.endsWith("(" + patterns + ")"))
        return description;
    return description + " (" + patterns + ")";
}

platform::FileDialogResult QtFileDialogs::Open(const platform::FileDialogRequest& request) {
    return Run(request, false);
}

platform::FileDialogResult QtFileDialogs::Save(const platform::FileDialogRequest& request) {
    return Run(request, true);
}

platform::FileDialogResult QtFileDialogs::Run(const platform::FileDialogRequest& r, bool save) {
    namespace ofn = platform::ofn;
    platform::FileDialogResult result;
    const QString title = r.title.empty() ? (save ? "Save As" : "Open") : FromUtf8(r.title);
    QFileDialog dialog(host_.WidgetOf(r.owner), title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save && !(r.flags & ofn::OverwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters;
    for (const platform::FileFilter& f : r.filters)
        filters << NameFilterOf(f);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = r.filterIndex >= 1 && r.filterIndex <= filters.size() ? r.filterIndex : 1;
        dialog.selectNameFilter(filters[index - 1]);
    }
    if (!r.defaultExtension.empty())
        dialog.setDefaultSuffix(FromUtf8(r.defaultExtension));
    if (!r.initialFolder.empty() && QDir(FromUtf8(r.initialFolder)).exists())
        dialog.setDirectory(FromUtf8(r.initialFolder));
    if (!r.initialName.empty())
        dialog.selectFile(FromUtf8(r.initialName));

    const platform::WindowHandle handle = host_.HandleOf(&dialog);
    if (!r.button.text.empty() && r.button.pressed) {
        auto* button = new QPushButton(FromUtf8(r.button.text), &dialog);
        button->setObjectName(QString("button%1").arg(r.button.id));
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(button, grid->rowCount(), grid->columnCount() - 1);
        else if (dialog.layout())
            dialog.layout()->addWidget(button);
        const auto pressed = r.button.pressed;
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, handle, pressed] {
            const std::string folder = dialog.directory().absolutePath().toStdString();
            // The OK button's work on the name field: a folder name opens
            // that folder, a file name chooses the file, nothing does nothing.
            if (pressed(handle, folder))
                QMetaObject::invokeMethod(&dialog, "accept");
        });
    }

    // Wide enough for the detail columns (name, size, type, date) to show
    // whole: the size, type and date columns take what they need, the
    // name the rest.
    const QFontMetrics metrics(dialog.font());
    dialog.resize(std::max(dialog.sizeHint().width(), metrics.averageCharWidth() * 120),
                  std::max(dialog.sizeHint().height(), metrics.lineSpacing() * 28));
    if (auto* details = dialog.findChild<QTreeView*>("treeView")) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }

    const bool accepted = dialog.exec() == QDialog::Accepted;
    host_.ForgetWindow(handle);
    if (!accepted || dialog.selectedFiles().isEmpty())
        return result;
    const std::string path = dialog.selectedFiles().first().toStdString();
    if (path.size() >= r.nameBufferSize) {
        result.errorCode = platform::cderr::BufferTooSmall;
        return result;
    }
    result.chosen = true;
    result.path = path;
    const std::size_t slash = path.rfind('/');
    result.fileOffset = slash == std::string::npos ? 0 : slash + 1;
    return result;
}

} // namespace quorbit::qt
