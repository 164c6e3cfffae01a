// A read-only text in a window of its own (the voltage calibration's
// protocol), with a button that saves the text wherever the user chooses.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

#include "platform/text_viewer.h"

class QPlainTextEdit;
class QPushButton;

namespace quorbit::qt {

class QtHost;

class TextWindow : public QWidget {
public:
    TextWindow(const QString& title, const QString& text, QWidget* owner = nullptr);

    // Writes the text to the file (replacing it only once the whole text is
    // written); false, with the reason in `error`, when it could not.
    bool SaveTo(const QString& path, QString* error = nullptr) const;

    QPlainTextEdit* Editor() const { return editor_; }
    QPushButton* SaveButton() const { return save_; }

protected:
    // Closing it hands the keyboard back to the main window.
    void hideEvent(QHideEvent* e) override;

private:
    void AskAndSave();

    QPlainTextEdit* editor_ = nullptr;
    QPushButton* save_ = nullptr;
};

// platform::TextViewer over text windows: each text gets a window of its
// own over the owner, which closes (and goes) when the user closes it.
class QtTextViewer : public platform::TextViewer {
public:
    explicit QtTextViewer(QtHost& host) : host_(host) {}
    bool ShowText(platform::WindowHandle owner, std::string_view title,
                  std::string_view text) override;

    // The windows still open, oldest first.
    std::vector<TextWindow*> Windows() const;

private:
    QtHost& host_;
    std::vector<QPointer<TextWindow>> windows_;
};

} // namespace quorbit::qt
