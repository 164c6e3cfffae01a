#include "qt/text_window.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/atomic_file.h"

#include "qt/qt_host.h"
#include "qt/window_placement.h"

namespace quorbit::qt {

TextWindow::TextWindow(const QString& title, const QString& text, QWidget* owner)
    : QWidget(owner, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    editor_ = new QPlainTextEdit(this);
    editor_->setReadOnly(true);
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The protocol lines up its columns with blanks and tabs.
    editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor_->setPlainText(text);
    save_ = new QPushButton(tr("&Save As..."), this);
    auto* close = new QPushButton(tr("&Close"), this);
    connect(save_, &QPushButton::clicked, this, [this] { AskAndSave(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editor_, 1);
    layout->addLayout(buttons);
    const QFontMetrics metrics(editor_->font());
    resize(metrics.horizontalAdvance(QString(84, QLatin1Char('0'))) + 40,
           metrics.lineSpacing() * 30 + 60);
}

void TextWindow::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    ReturnFocusToOwner(this);
}

bool TextWindow::SaveTo(const QString& path, QString* error) const {
    // Written as every file of the program: beside the target, then renamed
    // over it.
    const QByteArray bytes = editor_->toPlainText().toUtf8();
    std::string why;
    if (!WriteFileAtomically(path.toStdString(), std::string_view(bytes.constData(), bytes.size()),
                             &why)) {
        if (error != nullptr)
            *error = QString::fromStdString(why);
        return false;
    }
    return true;
}

void TextWindow::AskAndSave() {
    const QString suggested = QFileInfo(windowTitle()).fileName();
    const QString path = QFileDialog::getSaveFileName(this, tr("Save As"), suggested,
                                                      tr("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveTo(path, &error))
        QMessageBox::warning(this, windowTitle(),
                             tr("The text could not be written:\n%1").arg(error));
}

bool QtTextViewer::ShowText(platform::WindowHandle owner, std::string_view title,
                            std::string_view text) {
    auto* window = new TextWindow(QString::fromUtf8(title.data(), qsizetype(title.size())),
                                  QString::fromUtf8(text.data(), qsizetype(text.size())),
                                  host_.WidgetOf(owner));
    windows_.emplace_back(window);
    window->move(ToolWindowPlace(window->parentWidget(), QPoint(0, 0), window->size()));
    window->show();
    window->raise();
    return true;
}

std::vector<TextWindow*> QtTextViewer::Windows() const {
    std::vector<TextWindow*> open;
    for (const QPointer<TextWindow>& w : windows_)
        if (!w.isNull())
            open.push_back(w.data());
    return open;
}

} // namespace quorbit::qt
