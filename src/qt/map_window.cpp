#include "qt/map_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <optional>

#include "app/commands.h"
#include "app/export_command.h"
#include "qt/qt_canvas.h"
#include "qt/window_placement.h"
#include "settings/settings_file.h"
#include "shell/message.h"
#include "shell/unit_prefix.h"

namespace quorbit::qt {

namespace mb = platform::mb;

MapArea::MapArea(MapWindow& owner) : QWidget(&owner), owner_(owner) {
    setMouseTracking(true);
    setMinimumSize(240, 160);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
}

void MapArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    {
        QtCanvas canvas(painter);
        owner_.Paint(canvas, {0, 0, width(), height()}, true);
    }
    // The crosshair over the cells.
    const MapHit hit = HitTestMap(owner_.Geometry(), owner_.Model(), {mouse_.x(), mouse_.y()});
    if (hit.inside) {
        const PlotFrame& f = owner_.Geometry().frame;
        painter.setPen(QPen(QColor(255, 255, 255), 1, Qt::DashLine));
        painter.drawLine(f.plotLeft, mouse_.y(), f.plotLeft + f.plotWidth - 1, mouse_.y());
        painter.drawLine(mouse_.x(), f.plotBottom - f.plotHeight, mouse_.x(), f.plotBottom - 1);
    }
}

void MapArea::mouseMoveEvent(QMouseEvent* event) {
    mouse_ = event->position().toPoint();
    const MapHit hit = HitTestMap(owner_.Geometry(), owner_.Model(), {mouse_.x(), mouse_.y()});
    owner_.ShowReading(hit.inside ? &hit : nullptr);
    update();
}

void MapArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const MapHit hit = HitTestMap(owner_.Geometry(), owner_.Model(), {at.x(), at.y()});
    if (hit.row >= 0)
        owner_.PickCurve(hit.curve);
}

void MapArea::leaveEvent(QEvent*) {
    mouse_ = {-1, -1};
    owner_.ShowReading(nullptr);
    update();
}

MapWindow::MapWindow(app::Program& program, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), program_(program) {
    setWindowTitle("Map");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // The controls stand in two rows and the status line is elided, so
    // that the window fits an 800-pixel-wide screen.
    auto* bar = new QHBoxLayout;
    auto* limits = new QHBoxLayout;
    value_ = new QComboBox(this);
    value_->addItems({"y", "dy/dx", "|y|"});
    value_->setToolTip("The value shown by colour");
    palette_ = new QComboBox(this);
    palette_->addItems({"viridis", "blue-white-red"});
    scale_ = new QComboBox(this);
    scale_->addItems({"linear", "logarithmic |value|"});
    autoLimits_ = new QCheckBox("Automatic limits", this);
    low_ = new QLineEdit(this);
    high_ = new QLineEdit(this);
    low_->setPlaceholderText("low");
    high_->setPlaceholderText("high");
    for (QLineEdit* e : {low_, high_}) {
        e->setMinimumWidth(90);
        e->setMaximumWidth(120);
        e->setToolTip("Fixed colour limits, in the value's unit");
    }
    auto* exportButton = new QPushButton("Export As...", this);
    auto* printButton = new QPushButton("Print...", this);
    bar->addWidget(new QLabel("Colour:", this));
    bar->addWidget(value_);
    bar->addWidget(palette_);
    bar->addWidget(scale_);
    bar->addStretch(1);
    limits->addWidget(autoLimits_);
    limits->addWidget(low_);
    limits->addWidget(high_);
    limits->addStretch(1);
    limits->addWidget(exportButton);
    limits->addWidget(printButton);
    layout->addLayout(bar);
    layout->addLayout(limits);
    area_ = new MapArea(*this);
    layout->addWidget(area_, 1);
    status_ = new QLabel(this);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long line (many blank cells listed) must not widen the window.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_->setMinimumWidth(0);
    layout->addWidget(status_);

    const auto changed = [this] { SettingsChanged(); };
    connect(value_, &QComboBox::currentIndexChanged, this, changed);
    connect(palette_, &QComboBox::currentIndexChanged, this, changed);
    connect(scale_, &QComboBox::currentIndexChanged, this, changed);
    connect(autoLimits_, &QCheckBox::toggled, this, changed);
    connect(low_, &QLineEdit::editingFinished, this, changed);
    connect(high_, &QLineEdit::editingFinished, this, changed);
    connect(exportButton, &QPushButton::clicked, this, [this] { ExportAs(); });
    connect(printButton, &QPushButton::clicked, this, [this] { Print(); });
    resize(720, 520);
}

MapWindow::~MapWindow() = default;

void MapWindow::Toggle() {
    if (isVisible()) {
        close();
        return;
    }
    const std::string_view path = program_.SettingsPath.view();
    settings_ = ReadMapSettings(path);
    ShowSettings();
    const int w = ReadIntSetting("Map", "Width", 0, path);
    const int h = ReadIntSetting("Map", "Height", 0, path);
    if (w >= 200 && h >= 150)
        resize(w, h);
    // Without a window manager the window would open at (0, 0), over the
    // main window's menu bar; it opens over the plot, where it stays after.
    if (!placed_) {
        placed_ = true;
        // The tool bar may make the window wider at its first show than
        // its size now.
        const QSize size = frameGeometry().size().expandedTo(minimumSizeHint());
        move(ToolWindowPlace(parentWidget(), QPoint(0, 0), size));
    }
    show();
    KeepOnScreen();
    raise();
    Refresh();
}

void MapWindow::KeepOnScreen() {
    // A size kept from a larger screen is cut to this one, frame and all,
    // and the window is moved as little as needed to stand wholly on it.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (!screen)
        return;
    const QSize frame = (frameGeometry().size() - size()).expandedTo(QSize(0, 0));
    const QSize room = screen->availableGeometry().size() - frame;
    resize(size().boundedTo(room).expandedTo(minimumSizeHint()));
    move(KeptOnScreen(frameGeometry().topLeft(), frameGeometry().size(), parentWidget()));
}

void MapWindow::closeEvent(QCloseEvent* event) {
    SaveGeometry();
    event->accept();
    hide();
    ReturnFocusToOwner(this);
    if (program_.window)
        program_.window->MenuStateChanged();
}

void MapWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes the window, as it closes the other tool windows.
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void MapWindow::SaveGeometry() {
    const std::string_view path = program_.SettingsPath.view();
    WriteSettingFormatted("Map", "Width", "%d", static_cast<std::int16_t>(width()), path);
    WriteSettingFormatted("Map", "Height", "%d", static_cast<std::int16_t>(height()), path);
}

void MapWindow::ShowSettings() {
    loading_ = true;
    value_->setCurrentIndex(static_cast<int>(settings_.value));
    palette_->setCurrentIndex(static_cast<int>(settings_.palette));
    scale_->setCurrentIndex(static_cast<int>(settings_.scale));
    autoLimits_->setChecked(settings_.autoLimits);
    low_->setText(QString::number(settings_.low, 'g', 8));
    high_->setText(QString::number(settings_.high, 'g', 8));
    low_->setEnabled(!settings_.autoLimits);
    high_->setEnabled(!settings_.autoLimits);
    loading_ = false;
}

void MapWindow::SettingsChanged() {
    if (loading_)
        return;
    MapSettings s = settings_;
    s.value = static_cast<MapValue>(std::max(value_->currentIndex(), 0));
    s.palette = static_cast<MapPalette>(std::max(palette_->currentIndex(), 0));
    s.scale = static_cast<MapScale>(std::max(scale_->currentIndex(), 0));
    s.autoLimits = autoLimits_->isChecked();
    bool ok = false;
    const double lo = low_->text().toDouble(&ok);
    if (ok)
        s.low = lo;
    const double hi = high_->text().toDouble(&ok);
    if (ok)
        s.high = hi;
    if (s.autoLimits && !settings_.autoLimits) {
        // Switching back to automatic keeps the last limits for next time.
    } else if (!s.autoLimits && settings_.autoLimits && !model_.Empty()) {
        // Fixed limits start from the automatic ones in force.
        s.low = model_.Low();
        s.high = model_.High();
    }
    settings_ = s;
    ShowSettings();
    WriteMapSettings(settings_, program_.SettingsPath.view());
    Refresh();
}

void MapWindow::Refresh() {
    if (!isVisible())
        return;
    const CurveSet& picture =
        program_.livePicture ? *program_.livePicture : program_.pictures.CurrentPicture;
    source_ =
        UpdateMapModel(program_.ui, picture, program_.mathSettings, settings_, derivative_, model_);
    ShowStatus();
    area_->update();
}

QString MapWindow::StatusLine() const {
    if (!reading_.empty())
        return QString::fromStdString(reading_);
    return QString::fromStdString(model_.StatusText());
}

void MapWindow::ShowReading(const MapHit* hit) {
    reading_ = hit ? MapReading(*hit, source_.units) : std::string();
    ShowStatus();
}

void MapWindow::ShowStatus() {
    // As much as the window's width shows; all of it in the tool tip.
    const QString line = StatusLine();
    status_->setText(status_->fontMetrics().elidedText(line, Qt::ElideRight, status_->width()));
    status_->setToolTip(line);
}

void MapWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ShowStatus();
}

void MapWindow::Paint(platform::Canvas& canvas, const platform::Rect& area, bool onScreen) {
    const MapGeometry g = DrawMap(canvas, area, model_, source_.units, program_.options.axes);
    if (onScreen)
        geometry_ = g;
    // Nothing to draw (no curve, no finite x, a window too small): say why.
    if (!g.drawn && onScreen) {
        canvas.SetTextColour(platform::Rgb(0, 0, 0));
        canvas.DrawText(area, model_.StatusText(),
                        platform::text::Center | platform::text::VCenter |
                            platform::text::NoPrefix);
    }
}

void MapWindow::PickCurve(std::uint16_t curve) {
    if (curve >= program_.pictures.CurrentPicture.count)
        return;
    program_.cursors.State().curve = curve;
    // The cursors window and the marks on the main window follow.
    app::RefreshAllViews(program_);
}

void MapWindow::ExportAs() {
    if (!program_.plotExporter) {
        ShowMessage(program_.host, program_.ui.mainWindow, "Pictures can not be exported here",
                    "Quorbit", mb::IconHand);
        return;
    }
    if (model_.Empty()) {
        ShowMessage(program_.host, program_.ui.mainWindow, "There is no map to export", "Quorbit",
                    mb::IconAsterisk);
        return;
    }
    if (std::string why; !program_.plotExporter->Ready(why)) {
        ShowMessage(program_.host, program_.ui.mainWindow, why, "Quorbit", mb::IconHand);
        return;
    }
    platform::FileDialogRequest r;
    r.owner = program_.ui.mainWindow;
    r.title = "Export Map As";
    r.filters = {{app::kExportPngFilter, "*.png"},
                 {app::kExportPdfFilter, "*.pdf"},
                 {app::kExportSvgFilter, "*.svg"}};
    r.defaultExtension = "png";
    r.initialFolder = program_.currentFile.lastFolder.str();
    r.flags =
        platform::ofn::OverwritePrompt | platform::ofn::HideReadOnly | platform::ofn::PathMustExist;
    const platform::FileDialogResult chosen = program_.fileDialogs.Save(r);
    if (!chosen.chosen)
        return;
    ExportTo(chosen.path);
}

bool MapWindow::ExportTo(const std::string& path) {
    const std::optional<platform::PlotFileFormat> format = platform::PlotFileFormatOf(path);
    if (!format || !program_.plotExporter) {
        ShowMessage(program_.host, program_.ui.mainWindow,
                    "Can not export to " + path + ": the name must end in .pdf, .png or .svg",
                    "Quorbit", mb::IconExclamation);
        return false;
    }
    // The map's size on screen, made at the resolution of a printed figure.
    const app::ExportSize size = app::DefaultExportSize(*format, {area_->width(), area_->height()},
                                                        logicalDpiX() > 0 ? logicalDpiX() : 96);
    int dpi = app::kExportImageDpi;
    const platform::Extent pixels = app::ExportPixels(size, dpi);
    const bool written = program_.plotExporter->ExportAtSize(
        path, *format, pixels, dpi, [this](platform::Canvas& canvas) {
            DrawMapWithBorder(canvas, model_, source_.units, program_.options.axes);
        });
    if (!written) {
        const std::string why = program_.plotExporter->LastError();
        ShowMessage(program_.host, program_.ui.mainWindow,
                    "The map could not be exported" + (why.empty() ? "" : ":\n" + why), "Quorbit",
                    mb::IconHand);
    }
    return written;
}

bool MapWindow::Print() {
    if (!program_.printDialog) {
        ShowMessage(program_.host, program_.ui.mainWindow, "Printing is not offered here",
                    "Quorbit", mb::IconHand);
        return false;
    }
    if (model_.Empty()) {
        ShowMessage(program_.host, program_.ui.mainWindow, "There is no map to print", "Quorbit",
                    mb::IconAsterisk);
        return false;
    }
    std::unique_ptr<PrintTarget> printer =
        program_.printDialog->ChoosePrinter(program_.ui.mainWindow);
    if (!printer)
        return false;
    const std::uint16_t id = ++program_.printJobCounter;
    if (!printer->Start(PrintJobName(program_.currentFile.name.view(), id))) {
        ShowMessage(program_.host, program_.ui.mainWindow, "Unable to start print job", "Quorbit",
                    mb::IconHand);
        return false;
    }
    platform::Canvas& page = printer->Page();
    const platform::DeviceCaps caps = page.Caps();
    // The page's margins and layout, as the picture is printed.
    const PlotArea a = LayOutPlotArea(PlotTarget::Printer, caps, {0, 0, caps.horzRes, caps.vertRes},
                                      program_.options.pageSetup);
    if (a.width > 0 && a.height > 0)
        Paint(page, {a.left, a.bottom - a.height, a.left + a.width, a.bottom}, false);
    printer->End();
    return true;
}

} // namespace quorbit::qt
