// The standalone app as its users meet it: started on an X server, its window found, read from
// the screen and compared with the editor rendered here, resized from outside as a window manager
// does, clicked, and closed through the window manager's close request. Then the app must have
// ended with 0, written its settings file with the state changed by the click, and left no
// sanitizer report.
//
// Usage (under xvfb-run): zarnholt_window_check <standalone app> <work folder>
// The work folder is emptied first; it receives the app's home, its output, the sanitizer logs
// and the screenshots (screen_<step>.png beside reference_<step>.png).

#include "tests/standalone/XSession.h"

#include "engine/Params.h"
#include "engine/VelkProcessor.h"
#include "ui/VelkEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// JUCE 7.0.5's standalone window around the editor: its own resizable border (4 on every side),
// its title bar (26) and the notification that the input is muted (30), shown on a fresh start.
constexpr int kBorder = 4, kTop = 4 + 26 + 30;

// The switch of the gate's tile, in the editor's design space: the strip lies at (16, 110) and
// is 50 high; a switch box is 26 wide, 4 in from its tile's left edge, centred in height.
constexpr float kGateSwitchX = 16.0f + 4.0f + 13.0f, kGateSwitchY = 110.0f + 25.0f;

pid_t app = -1;

int fail (const juce::String& message)
{
    std::cerr << "FAIL: " << message << "\n";
    if (app > 0)
    {
        kill (app, SIGKILL);
        waitpid (app, nullptr, 0);
    }
    return 1;
}

void note (const juce::String& message) { std::cout << message << std::endl; }

struct Editor
{
    int width = 0, height = 0;
};

/** The editor's size inside a window of the standalone app. */
Editor editorIn (const xcheck::Geometry& g) { return { g.width - 2 * kBorder, g.height - kTop - kBorder }; }

juce::Image toImage (const xcheck::Shot& shot)
{
    juce::Image image (juce::Image::RGB, shot.width, shot.height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            data.setPixelColour (x, y, juce::Colour (shot.pixels[(size_t) (y * shot.width + x)]));
    return image;
}

/** The editor as this process draws it, on a fresh processor, at the given size. */
juce::Image renderEditor (Editor size, bool gateSwitched)
{
    VelkProcessor processor;
    if (gateSwitched)
        processor.setParam (pid::gateOn, processor.params().gateOn->get() ? 0.0f : 1.0f);
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<VelkEditor*> (created.get());
    if (editor == nullptr)
        return {};
    editor->setBounds (0, 0, size.width, size.height);
    for (int i = 0; i < 3; ++i)
        editor->tick();
    return editor->createComponentSnapshot (editor->getLocalBounds());
}

struct Difference
{
    double meanAbs = 0.0;  // mean over pixels and channels, 0 ... 255
    double farShare = 0.0; // share of pixels where a channel differs by more than 40
};

Difference compare (const juce::Image& screen, juce::Point<int> origin, const juce::Image& reference)
{
    const juce::Image::BitmapData a (screen, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (reference, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    long far = 0;
    const int w = reference.getWidth(), h = reference.getHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto p = a.getPixelColour (origin.x + x, origin.y + y), q = b.getPixelColour (x, y);
            const int dr = std::abs ((int) p.getRed() - (int) q.getRed());
            const int dg = std::abs ((int) p.getGreen() - (int) q.getGreen());
            const int db = std::abs ((int) p.getBlue() - (int) q.getBlue());
            sum += dr + dg + db;
            far += std::max ({ dr, dg, db }) > 40 ? 1 : 0;
        }
    const double pixels = (double) w * (double) h;
    return { sum / (3.0 * pixels), (double) far / pixels };
}

void writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (out.openedOk())
        png.writeImageToStream (image, out);
}

class Check
{
public:
    Check (xcheck::XSession& xToUse, const juce::File& folderToUse) : x (xToUse), folder (folderToUse) {}

    /** Waits until the window keeps its geometry and its pixels for a while. */
    bool settle (xcheck::WindowId window, double timeoutSeconds)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;
        xcheck::Geometry last = x.geometry (window);
        xcheck::Shot lastShot;
        int steady = 0;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            juce::Thread::sleep (150);
            const auto g = x.geometry (window);
            xcheck::Shot shot;
            const bool grabbed = g.viewable && x.grab (window, shot);
            steady = (grabbed && g == last && shot.pixels == lastShot.pixels) ? steady + 1 : 0;
            last = g;
            lastShot = std::move (shot);
            if (steady >= 4)
                return true;
        }
        note ("  not at rest: window " + juce::String (last.width) + " x " + juce::String (last.height) + " at "
              + juce::String (last.x) + ", " + juce::String (last.y) + (last.viewable ? "" : ", not viewable"));
        return false;
    }

    /** The window's editor against the editor rendered here at the same size. */
    juce::String matchesEditor (xcheck::WindowId window, const juce::String& step, bool gateSwitched)
    {
        const auto g = x.geometry (window);
        const auto size = editorIn (g);
        xcheck::Shot shot;
        if (! x.grab (window, shot))
            return "cannot read the window from the screen";
        const auto screen = toImage (shot);
        writePng (screen, folder.getChildFile ("screen_" + step + ".png"));

        // The window holds the editor at its fixed proportions, and nothing else below the
        // notification: a window the editor does not fill shows here.
        const double expectedHeight = size.width * (double) VelkEditor::designHeight / VelkEditor::designWidth;
        if (std::abs (size.height - expectedHeight) > 1.0)
            return "window " + juce::String (g.width) + " x " + juce::String (g.height) + " holds an editor of "
                   + juce::String (size.width) + " x " + juce::String (size.height) + ", not in the editor's proportions";

        const auto reference = renderEditor (size, gateSwitched);
        if (reference.isNull())
            return "the processor made no VelkEditor";
        writePng (reference, folder.getChildFile ("reference_" + step + ".png"));
        const auto d = compare (screen, { kBorder, kTop }, reference);
        note ("  " + step + ": window " + juce::String (g.width) + " x " + juce::String (g.height) + ", editor "
              + juce::String (size.width) + " x " + juce::String (size.height) + ", mean difference "
              + juce::String (d.meanAbs, 3) + ", pixels far off " + juce::String (100.0 * d.farShare, 3) + " %");
        if (d.meanAbs > 2.0 || d.farShare > 0.005)
            return "the window does not show the editor as rendered here (see " + folder.getFullPathName() + ")";
        return {};
    }

private:
    xcheck::XSession& x;
    juce::File folder;
};

/** Starts the app with its own home and sanitizer logs; its output goes to app.log. */
pid_t start (const juce::String& appPath, const juce::File& folder)
{
    const auto home = folder.getChildFile ("home");
    home.createDirectory();
    const auto logs = folder.getChildFile ("sanitizer").getFullPathName();
    juce::StringArray env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        if (! entry.startsWith ("HOME=") && ! entry.startsWith ("ASAN_OPTIONS=") && ! entry.startsWith ("UBSAN_OPTIONS="))
            env.add (entry);
    }
    env.add ("HOME=" + home.getFullPathName());
    env.add ("ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:log_path=" + logs);
    env.add ("UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=" + logs);

    std::vector<std::string> envStrings;
    for (const auto& e : env)
        envStrings.push_back (e.toStdString());
    std::vector<char*> envp;
    for (auto& e : envStrings)
        envp.push_back (e.data());
    envp.push_back (nullptr);
    std::string path = appPath.toStdString();
    char* argv[] = { path.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const auto log = folder.getChildFile ("app.log").getFullPathName().toStdString();
    posix_spawn_file_actions_addopen (&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    pid_t pid = -1;
    const int error = posix_spawn (&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy (&actions);
    return error == 0 ? pid : -1;
}

/** The app's exit status once it has ended, or -1 after the timeout (it is still running). */
int waitForExit (pid_t pid, double timeoutSeconds, bool& signalled)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
        {
            signalled = WIFSIGNALED (status);
            return signalled ? WTERMSIG (status) : WEXITSTATUS (status);
        }
        juce::Thread::sleep (50);
    }
    return -1;
}

/** The settings file must hold the plugin's state with the click's change, and the window's place. */
juce::String checkSettings (const juce::File& file)
{
    if (! file.existsAsFile())
        return "no settings file at " + file.getFullPathName();
    const auto xml = juce::parseXML (file);
    if (xml == nullptr)
        return "the settings file is not XML";
    juce::StringPairArray values;
    for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
        values.set (e->getStringAttribute ("name"), e->getStringAttribute ("val"));
    for (const char* key : { "filterState", "windowX", "windowY" })
        if (! values.containsKey (key))
            return juce::String ("the settings file has no ") + key;

    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (values["filterState"]) || state.getSize() == 0)
        return "filterState is not a base64 block";
    VelkProcessor fresh, loaded;
    loaded.setStateInformation (state.getData(), (int) state.getSize());
    if (loaded.params().gateOn->get() == fresh.params().gateOn->get())
        return "the saved state does not hold the gate switched by the click";
    return {};
}

juce::StringArray sanitizerReports (const juce::File& folder)
{
    juce::StringArray reports;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "sanitizer*"))
        reports.add (f.getFileName() + ":\n" + f.loadFileAsString());
    return reports;
}

int run (const juce::String& appPath, const juce::File& folder)
{
    xcheck::XSession x;
    if (! x.isOpen())
        return fail ("no X display: run this under xvfb-run");
    if (! juce::File (appPath).existsAsFile())
        return fail ("no app at " + appPath);
    folder.deleteRecursively();
    if (! folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName());

    // The window manager is there before the app, and the pointer rests outside its window.
    x.createWindowManagerAtoms();
    x.parkPointer();

    app = start (appPath, folder);
    if (app <= 0)
        return fail ("cannot start " + appPath);

    xcheck::WindowId window = 0;
    const auto startedMs = juce::Time::getMillisecondCounterHiRes();
    while (window == 0 && juce::Time::getMillisecondCounterHiRes() - startedMs < 90000.0)
    {
        juce::Thread::sleep (100);
        window = x.findTopLevel ("Zarnholt");
        bool signalled = false;
        if (window == 0 && waitForExit (app, 0.0, signalled) >= 0)
        {
            app = -1;
            return fail ("the app ended before it showed a window; its output: "
                         + folder.getChildFile ("app.log").loadFileAsString());
        }
    }
    if (window == 0)
        return fail ("no window named Zarnholt appeared");
    note ("window shown after " + juce::String ((juce::Time::getMillisecondCounterHiRes() - startedMs) / 1000.0, 1) + " s");

    Check check (x, folder);
    if (! check.settle (window, 30.0))
        return fail ("the window did not come to rest after it was shown");
    const auto first = x.geometry (window);
    if (editorIn (first).width != VelkEditor::designWidth)
        return fail ("the editor opened " + juce::String (editorIn (first).width) + " wide, not at its design width");
    if (auto problem = check.matchesEditor (window, "opened", false); problem.isNotEmpty())
        return fail (problem);

    const auto hints = x.sizeHints (window);
    note ("  size hints: min " + juce::String (hints.minWidth) + " x " + juce::String (hints.minHeight) + ", max "
          + juce::String (hints.maxWidth) + " x " + juce::String (hints.maxHeight));

    // Resized from outside to sizes that do not fit the editor's proportions, and below its
    // smallest size: the app settles on a size of its own and the editor fills it again. Where
    // the window grew relatively wider the editor keeps the new width, where it grew relatively
    // taller the new height; never below the editor's smallest size.
    struct Resize
    {
        const char* step;
        int width, height;
        int editorWidth; // what the editor must end up with, give or take one pixel
    };
    const Resize resizes[] = {
        { "wide", 1500, 900, 1500 - 2 * kBorder },
        { "collapsed", 120, 40, 825 },
        { "tall", 1000, 1000, juce::roundToInt ((1000 - kTop - kBorder) * (double) VelkEditor::designWidth
                                                / VelkEditor::designHeight) },
    };
    for (const auto& r : resizes)
    {
        x.moveResize (window, 0, 0, r.width, r.height);
        // The app answers with a size of its own, but leaves that request in its X connection's
        // output buffer until it next reads from the server: on a bare server nothing else
        // arrives and the window may keep the outside size for good. On a desktop the pointer
        // moves on, as here, over the window and off it again.
        juce::Thread::sleep (300);
        x.movePointer (r.width / 2, 10);
        juce::Thread::sleep (100);
        x.parkPointer();
        if (! check.settle (window, 30.0))
            return fail (juce::String ("the window did not come to rest after the resize ") + r.step);
        const auto size = editorIn (x.geometry (window));
        if (std::abs (size.width - r.editorWidth) > 1)
            return fail (juce::String ("after the resize ") + r.step + " to " + juce::String (r.width) + " x "
                         + juce::String (r.height) + " the editor is " + juce::String (size.width) + " wide, not "
                         + juce::String (r.editorWidth));
        if (auto problem = check.matchesEditor (window, r.step, false); problem.isNotEmpty())
            return fail (problem);
    }

    // A click on the gate's switch at the place the editor's scale puts it.
    const auto g = x.geometry (window);
    const float scale = (float) editorIn (g).width / (float) VelkEditor::designWidth;
    const int clickX = g.x + kBorder + juce::roundToInt (kGateSwitchX * scale);
    const int clickY = g.y + kTop + juce::roundToInt (kGateSwitchY * scale);
    if (! x.click (clickX, clickY))
        return fail ("the X server has no XTest extension");
    x.parkPointer();
    if (! check.settle (window, 30.0))
        return fail ("the window did not come to rest after the click");
    if (auto problem = check.matchesEditor (window, "gate_switched", true); problem.isNotEmpty())
        return fail (problem);

    // Closed as a window manager's close button does.
    if (! x.acceptsDeleteWindow (window))
        return fail ("the window does not take WM_DELETE_WINDOW");
    x.requestClose (window);
    bool signalled = false;
    const int status = waitForExit (app, 60.0, signalled);
    if (status < 0)
        return fail ("the app did not end within 60 s of the close request");
    app = -1;
    note ("app ended " + juce::String (signalled ? "by signal " : "with ") + juce::String (status));

    const auto reports = sanitizerReports (folder);
    if (! reports.isEmpty())
        return fail ("sanitizer reports:\n" + reports.joinIntoString ("\n"));
    if (signalled || status != 0)
        return fail ("the app did not end with 0; its output:\n" + folder.getChildFile ("app.log").loadFileAsString());
    if (auto problem = checkSettings (folder.getChildFile ("home/.config/Zarnholt.settings")); problem.isNotEmpty())
        return fail (problem);
    note ("settings written, no sanitizer report");
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: zarnholt_window_check <standalone app> <work folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    return run (argv[1], juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2])));
}
