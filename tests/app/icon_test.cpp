// The icon comes from the current working directory and nowhere else; without
// it the program stops before any window shows. That early end also lets the
// real program be run to its end with arguments and with a closed console.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <fstream>

#include "app/startup.h"
#include "tests/app/scripted_seams.h"

namespace velorin::app {
namespace {

TEST(IconPath, IsAbsoluteInTheWorkingDirectoryWithForwardSlashesOnly) {
    const struct {
        const char* workingDir;
        const char* path;
    } rows[] = {
        {"/home/geo/work", "/home/geo/work/Velorin.ico"},
        {"/home/geo/work/", "/home/geo/work/Velorin.ico"},
        {"/home/geo\\maps\\2024", "/home/geo/maps/2024/Velorin.ico"},
        {"/", "/Velorin.ico"},
    };
    for (const auto& row : rows) EXPECT_EQ(iconPath(row.workingDir), QString(row.path)) << row.workingDir;
}

enum class Setup { Nothing, NotAnIcon, EmptyFile, Folder };

void prepare(const QString& dir, Setup setup) {
    const QString icon = QDir(dir).filePath("Velorin.ico");
    switch (setup) {
    case Setup::Nothing: break;
    case Setup::NotAnIcon: std::ofstream(icon.toStdString()) << "Sample,Q,F,L\nA,0.3,0.3,0.4\n"; break;
    case Setup::EmptyFile: std::ofstream(icon.toStdString()); break;
    case Setup::Folder: QDir(dir).mkdir("Velorin.ico"); break;
    }
}

const struct {
    const char* name;
    Setup setup;
} kUnloadable[] = {{"no icon", Setup::Nothing},
                   {"a text file named Velorin.ico", Setup::NotAnIcon},
                   {"an empty Velorin.ico", Setup::EmptyFile},
                   {"a folder named Velorin.ico", Setup::Folder}};

TEST(Icon, StartUpStopsAtTheIconWhenItCantBeLoaded) {
    for (const auto& row : kUnloadable) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        prepare(dir.path(), row.setup);
        testing::ScriptedSeams seams;
        QString error;
        EXPECT_EQ(startUp(seams, dir.path(), &error), nullptr);
        EXPECT_TRUE(error.contains(iconPath(dir.path()))) << error.toStdString();
    }
}

TEST(Icon, TheProgramStartedElsewhereShowsNoWindowAndExitsWithADiagnostic) {
    // The program and a good icon side by side, started from another folder.
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    const QString program = programDir.filePath("velorin");
    ASSERT_TRUE(QFile::copy(VELORIN_BINARY, program));
    ASSERT_TRUE(QFile::copy(QDir(VELORIN_SOURCE_DIR).filePath("Velorin.ico"), programDir.filePath("Velorin.ico")));
    for (const auto& row : kUnloadable) {
        SCOPED_TRACE(row.name);
        QTemporaryDir workingDir;
        ASSERT_TRUE(workingDir.isValid());
        prepare(workingDir.path(), row.setup);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workingDir.path());
        process.start(program, {});
        ASSERT_TRUE(process.waitForStarted(30000));
        ASSERT_TRUE(process.waitForFinished(60000)) << "the program went on without its icon";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(process.exitCode(), 0);
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_TRUE(err.contains(iconPath(workingDir.path()))) << err.toStdString();
        // One diagnostic of ours (the toolkit may add notes of its own).
        EXPECT_EQ(err.count("velorin: "), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("velorin: cannot load the icon")) << err.toStdString();
        // It tells where the installed icon lies.
        EXPECT_TRUE(err.contains(QDir(installedDataDir()).filePath("Velorin.ico"))) << err.toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    }
}

TEST(Icon, TheDiagnosticSaysWhereTheInstalledIconIsAndWhereTheLauncherStartsVelorin) {
    const QString error = "/home/geo/Velorin.ico: File not found";
    const QString line = iconDiagnostic(error);
    const QString dir = installedDataDir();
    EXPECT_TRUE(line.startsWith("velorin: cannot load the icon " + error + " ")) << line.toStdString();
    EXPECT_FALSE(line.contains('\n'));
    EXPECT_TRUE(line.contains("the installed icon is " + dir + "/Velorin.ico")) << line.toStdString();
    EXPECT_TRUE(line.contains("launcher starts Velorin in " + dir)) << line.toStdString();
    EXPECT_TRUE(line.contains("\"cd " + dir + " && velorin\"")) << line.toStdString();
    EXPECT_EQ(line.count("velorin: "), 1) << line.toStdString();
}

TEST(Icon, TheToolkitIsGivenNoneOfTheProgramsArguments) {
    // Options the toolkit would act on before start-up: an unknown platform
    // ends the process at once, an unknown style is reported. Given to the
    // program, they change nothing: it stops at the missing icon as ever.
    const QStringList argumentLists[] = {{"-platform", "nosuch"}, {"-style", "nosuch"}};
    for (const QStringList& arguments : argumentLists) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QTemporaryDir workingDir;
        ASSERT_TRUE(workingDir.isValid());
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workingDir.path());
        process.start(VELORIN_BINARY, arguments);
        ASSERT_TRUE(process.waitForStarted(30000));
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
        EXPECT_EQ(err.count("velorin: cannot load the icon"), 1) << err.toStdString();
        EXPECT_FALSE(err.contains("nosuch")) << err.toStdString();
    }
}

TEST(Icon, ADiagnosticThatTheConsoleCantTakeEndsNothing) {
    // The program's console is a pipe whose reader has gone, as in
    // "velorin 2>&1 | head -0": the diagnostic can't be written, and the
    // program still ends with its own status instead of being killed.
    QTemporaryDir workingDir;
    ASSERT_TRUE(workingDir.isValid());
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);
    const QByteArray program = VELORIN_BINARY;
    const QByteArray where = workingDir.path().toLocal8Bit();
    const pid_t pid = fork();  // QT_QPA_PLATFORM=offscreen is in this process's environment
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);  // as a shell starts it, whatever this test process does
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[1]);
        if (chdir(where.constData()) != 0) _exit(126);
        execl(program.constData(), program.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by " << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "?");
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(Icon, AGoodIconBecomesTheDefaultOfEveryTopLevelWindow) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::copy(QDir(VELORIN_SOURCE_DIR).filePath("Velorin.ico"), dir.filePath("Velorin.ico")));
    QApplication::setWindowIcon(QIcon());
    testing::ScriptedSeams seams;
    QString error;
    const auto win = startUp(seams, dir.path(), &error);
    ASSERT_NE(win, nullptr) << error.toStdString();
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    QWidget other;  // any later top-level window, a box for instance
    EXPECT_EQ(other.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    EXPECT_EQ(win->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    EXPECT_GE(QApplication::windowIcon().availableSizes().size(), 7);
}

}  // namespace
}  // namespace velorin::app
