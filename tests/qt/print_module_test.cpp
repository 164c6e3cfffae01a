// The print module as the program opens it: found beside the executable by
// an absolute name, refused with a reason when it is missing, foreign or
// stale, and once open, the exporter and print dialog the program uses. The
// program's own executable links neither Qt Print Support nor Qt SVG.
#include "qt/print_loader.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "fakes/fake_host.h"
#include "plot/plot_export_drawing.h"
#include "qt/output_files.h"
#include "qt/qt_host.h"

namespace quorbit::qt {
namespace {

using testing::OutputFolder;
using testing::ReadAll;

// The libraries an ELF executable names in its dynamic section (DT_NEEDED),
// read from the file: what the system loads before main() runs.
std::vector<std::string> NeededLibraries(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The whole file is read into memory, so later reads are offsets checked against file.size().
    // A file that cannot be opened gives no bytes and leaves at the size check below with an empty
    // list.
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> needed;
    Elf64_Ehdr eh;
    if (file.size() < sizeof eh)
        return needed;
    // Copied rather than cast, because a position in a char buffer need not be aligned for the ELF
    // structures.
    std::memcpy(&eh, file.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
        return needed;
    // A section header that would reach past the end of the file comes back zeroed; its type 0 is
    // not SHT_DYNAMIC, so the loop below passes over it.
    const auto section = [&](std::size_t i) {
        Elf64_Shdr sh{};
        const std::size_t at = eh.e_shoff + i * eh.e_shentsize;
        if (at + sizeof sh <= file.size())
            std::memcpy(&sh, file.data() + at, sizeof sh);
        return sh;
    };
    for (std::size_t i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr dyn = section(i);
        if (dyn.sh_type != SHT_DYNAMIC)
            continue;
        // sh_link of a dynamic section is the index of the string table its name offsets count
        // from.
        const Elf64_Shdr strings = section(dyn.sh_link);
        // An entry must fit both in the section, as its header gives the size, and in the bytes
        // really read.
        for (std::size_t at = dyn.sh_offset;
             at + sizeof(Elf64_Dyn) <= dyn.sh_offset + dyn.sh_size &&
             at + sizeof(Elf64_Dyn) <= file.size();
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn d;
            std::memcpy(&d, file.data() + at, sizeof d);
            if (d.d_tag == DT_NULL)
                break;
            // The value is an offset into the string table: with the table at 0x400 and a value of
            // 0x12, the name starts at byte 0x412 and runs to its zero byte.
            if (d.d_tag == DT_NEEDED && strings.sh_offset + d.d_un.d_val < file.size())
                needed.emplace_back(file.data() + strings.sh_offset + d.d_un.d_val);
        }
    }
    return needed;
}

TEST(PrintModuleTest, TheProgramStartsWithoutPrintSupportOrSvg) {
    const std::vector<std::string> needed = NeededLibraries(QUORBIT_PROGRAM_PATH);
    // An empty list would let the refusals in the loop pass without having looked at anything.
    ASSERT_FALSE(needed.empty()) << QUORBIT_PROGRAM_PATH;
    bool widgets = false;
    for (const std::string& lib : needed) {
        EXPECT_EQ(lib.find("PrintSupport"), std::string::npos) << lib;
        EXPECT_EQ(lib.find("Svg"), std::string::npos) << lib;
        widgets = widgets || lib.find("Qt6Widgets") != std::string::npos;
    }
    EXPECT_TRUE(widgets); // the reader saw the Qt libraries it does link
    // The module carries them instead.
    bool printSupport = false;
    for (const std::string& lib : NeededLibraries(QUORBIT_PRINT_MODULE_PATH))
        printSupport = printSupport || lib.find("Qt6PrintSupport") != std::string::npos;
    EXPECT_TRUE(printSupport);
}

// The catalog's libraries are opened when a catalog is first used, on the
// catalog's thread, not loaded with the program.
TEST(PrintModuleTest, TheProgramStartsWithoutTheCatalogsLibraries) {
    const std::vector<std::string> needed = NeededLibraries(QUORBIT_PROGRAM_PATH);
    ASSERT_FALSE(needed.empty()) << QUORBIT_PROGRAM_PATH;
    for (const std::string& lib : needed)
        for (const char* name : {"libsqlite3", "libcrypto", "libpq"})
            EXPECT_EQ(lib.find(name), std::string::npos) << lib;
}

// The folder is what stands up to the last slash, which is why "/quorbit" gives a name directly
// under the root. A slash alone is not enough: "bin/quorbit" has one but is relative, and gives
// nothing.
TEST(PrintModuleTest, TheModuleIsLookedForBesideTheExecutableOnly) {
    EXPECT_EQ(PrintModulePathBeside("/opt/quorbit/bin/quorbit"),
              "/opt/quorbit/bin/libquorbit-print.so");
    EXPECT_EQ(PrintModulePathBeside("/quorbit"), "/libquorbit-print.so");
    // No folder of its own: nothing, rather than the working directory or
    // the library search path.
    EXPECT_EQ(PrintModulePathBeside(""), "");
    EXPECT_EQ(PrintModulePathBeside("quorbit"), "");
    EXPECT_EQ(PrintModulePathBeside("bin/quorbit"), "");
}

TEST(PrintModuleTest, AModuleThatCannotBeUsedIsRefusedWithItsReason) {
    OutputFolder folder;
    const std::string missing = folder.File("libquorbit-print.so").toStdString();
    struct Case {
        std::string path;
        std::string reason; // a part of Error()
    };
    const Case cases[] = {
        {missing, "No such file or directory"},
        {"", "the program's folder is not known"},
        {"libquorbit-print.so", "not an absolute file name"},
        {BENCHSIM_PATH, "it has no function quorbit_print_module"},
        {STALE_PRINT_MODULE_PATH,
         "another version of the program (interface " + std::to_string(kPrintModuleInterface - 1) +
             ", this program needs " + std::to_string(kPrintModuleInterface) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PrintModuleLoader loader(c.path);
        EXPECT_EQ(loader.Load(), nullptr);
        EXPECT_FALSE(loader.Loaded());
        EXPECT_NE(loader.Error().find(c.reason), std::string::npos) << loader.Error();
        // The file name is said once, in the message, not again in the reason.
        if (!c.path.empty()) {
            EXPECT_EQ(loader.Error().find(c.path), std::string::npos) << loader.Error();
        }
        const std::string message = loader.Message();
        EXPECT_NE(message.find(c.path.empty() ? "libquorbit-print.so" : c.path), std::string::npos);
        EXPECT_NE(message.find(loader.Error()), std::string::npos);
        // Asked again, the same answer (and no crash).
        EXPECT_EQ(loader.Load(), nullptr);
    }
}

// The printer's choice and the exporter open the module first; a missing
// one is told once, in the program's error box.
TEST(PrintModuleTest, PrintingAndExportWaitForTheModule) {
    fakes::FakeHost host;
    PrintModuleLoader missing("/nonexistent/libquorbit-print.so");
    const std::string expected =
        "Printing and export need the module /nonexistent/libquorbit-print.so, which "
        "can not be loaded:\ncannot open shared object file: No such file or directory";
    ModulePlotExporter exporter(missing);
    std::string why;
    EXPECT_FALSE(exporter.Ready(why));
    EXPECT_EQ(why, expected);
    // The second round shows that a failed load is told again on the next request, with one box
    // per request.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        host.messages.clear();
        EXPECT_FALSE(LoadPrintModuleOrTell(missing, host, 0x42));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].owner, 0x42u);
        EXPECT_EQ(host.messages[0].title, "Quorbit");
        // The mask keeps bits 4 to 7 of the style, where the icon is coded, so the choice of
        // buttons is not compared.
        EXPECT_EQ(host.messages[0].style & 0xF0u, platform::mb::IconHand);
        EXPECT_EQ(host.messages[0].text, expected);
    }
    ASSERT_FALSE(host.beeps.empty()); // the error box sounds like one

    host.messages.clear();
    PrintModuleLoader real(QUORBIT_PRINT_MODULE_PATH);
    ModulePlotExporter realExporter(real);
    // Ready() opens the module through the loader it was given, so Loaded() on that same loader
    // turns true.
    EXPECT_TRUE(realExporter.Ready(why));
    EXPECT_TRUE(real.Loaded());
    EXPECT_TRUE(LoadPrintModuleOrTell(real, host, 0x42));
    EXPECT_TRUE(host.messages.empty());
    ASSERT_NE(real.Load(), nullptr);
    EXPECT_EQ(real.Load()->Interface(), kPrintModuleInterface);
}

class ModuleExportTest : public ::testing::Test {
protected:
    AxesOptions axes;
    PageSetupOptions page;
    CurveStyleTable styles;
    // Members are initialised in the order they are declared, so the three option objects must
    // stand before settings.
    PlotSettings settings{axes, page, styles};
    CurveSet picture;
    OutputFolder folder;

    void SetUp() override {
        styles.styles[0] = {255, 0, 0, 0, 0};
        ASSERT_EQ(ResizeCurveSet(picture, 1), 1);
        for (int i = 0; i <= 20; ++i)
            AppendPoint(picture.curves[0], static_cast<float>(i), static_cast<float>(i * i));
    }
    bool Export(platform::PlotExporter& exporter, const QString& name) {
        return ExportPicture(exporter, folder.File(name).toStdString(), picture, settings,
                             {320, 200});
    }
};

// The PDF goes first because it is the export that opens the module; the PNG and SVG then use the
// loader already open. The size 320 x 200 from Export() returns as the image size and the viewBox.
TEST_F(ModuleExportTest, TheModulesExporterWritesEveryFormat) {
    PrintModuleLoader loader(QUORBIT_PRINT_MODULE_PATH);
    ModulePlotExporter exporter(loader);
    EXPECT_FALSE(loader.Loaded()); // nothing opened before the first export
    ASSERT_TRUE(Export(exporter, "plot.pdf")) << exporter.LastError();
    EXPECT_TRUE(loader.Loaded());
    EXPECT_TRUE(ReadAll(folder.File("plot.pdf")).startsWith("%PDF-"));
    ASSERT_TRUE(Export(exporter, "plot.png"));
    EXPECT_EQ(QImage(folder.File("plot.png")).size(), QSize(320, 200));
    ASSERT_TRUE(Export(exporter, "plot.svg"));
    EXPECT_TRUE(ReadAll(folder.File("plot.svg")).contains("viewBox=\"0 0 320 200\""));
    EXPECT_EQ(exporter.LastError(), "");
    // The module's own reasons come through.
    EXPECT_FALSE(Export(exporter, "no such folder/plot.png"));
}

// The loader looks in the test's own folder, where no module was put, so loading fails before any
// format is tried.
TEST_F(ModuleExportTest, WithoutTheModuleNothingIsWrittenAndTheReasonIsGiven) {
    PrintModuleLoader loader(folder.File("libquorbit-print.so").toStdString());
    ModulePlotExporter exporter(loader);
    for (const char* name : {"plot.pdf", "plot.png", "plot.svg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Export(exporter, name));
        EXPECT_FALSE(QFile::exists(folder.File(name)));
        EXPECT_EQ(exporter.LastError(), loader.Message());
    }
}

// Answers the next modal dialog of type T once it shows; deleting the timer
// takes the answer back.
template <typename T> QPointer<QTimer> AnswerNext(const std::function<void(T&)>& answer) {
    auto* timer = new QTimer(qApp);
    // The timer polls every 10 ms, and its ticks are delivered by the modal dialog's own event
    // loop. It must therefore be started before the call that opens the dialog, since that call
    // blocks. Until a visible dialog of type T is active, a tick does nothing.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            // Stopped before answering, so that no further tick answers again. deleteLater() is
            // needed because this code runs inside the timer's own signal, and the lambda holding
            // answer goes with the timer.
            timer->stop();
            timer->deleteLater();
            answer(*d);
        }
    });
    timer->start(10);
    return timer;
}

TEST(ModulePrintDialogTest, ThePrintDialogComesFromTheModule) {
    QtHost host;
    QWidget mainWindow;
    const platform::WindowHandle owner = host.HandleOf(&mainWindow);
    PrintModuleLoader loader(QUORBIT_PRINT_MODULE_PATH);
    ModulePrintDialog dialog(host, loader);
    // Set by the answer alone, so the later comparison with mainWindow also proves that the dialog
    // was shown.
    QWidget* parent = nullptr;
    AnswerNext<QPrintDialog>([&](QPrintDialog& d) {
        parent = d.parentWidget();
        d.reject();
    });
    EXPECT_EQ(dialog.ChoosePrinter(owner), nullptr);
    EXPECT_EQ(parent, &mainWindow);
    EXPECT_TRUE(loader.Loaded());
}

TEST(ModulePrintDialogTest, WithoutTheModuleTheErrorBoxAndNoPrinter) {
    QtHost host;
    QWidget mainWindow;
    const platform::WindowHandle owner = host.HandleOf(&mainWindow);
    PrintModuleLoader loader("/nonexistent/libquorbit-print.so");
    ModulePrintDialog dialog(host, loader);
    QString text;
    bool printDialogShown = false;
    AnswerNext<QMessageBox>([&](QMessageBox& box) {
        text = box.text();
        box.accept();
    });
    // This answer is expected to stay unused. Were a print dialog to open, it would be closed and
    // noted, where otherwise the test would hang.
    const QPointer<QTimer> printAnswer = AnswerNext<QPrintDialog>([&](QPrintDialog& d) {
        printDialogShown = true;
        d.reject();
    });
    EXPECT_EQ(dialog.ChoosePrinter(owner), nullptr);
    // A timer left running could answer a dialog of a later test and write to printDialogShown
    // after it is gone. Had it already fired and been deleted, the QPointer would be null and the
    // delete would do nothing.
    delete printAnswer.data();
    EXPECT_TRUE(text.startsWith("Printing and export need the module "
                                "/nonexistent/libquorbit-print.so"))
        << text.toStdString();
    EXPECT_FALSE(printDialogShown);
}

} // namespace
} // namespace quorbit::qt
