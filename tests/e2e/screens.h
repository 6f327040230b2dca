// Pictures of the real windows: where the screens' record goes, and what a test can count in them.
#pragma once

#include <gtest/gtest.h>
#include <QImage>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace kelvo_e2e {

namespace fs = std::filesystem;

// build/screens/NAME.png, the folder made when missing.
inline fs::path Screen(const std::string& name) {
    fs::create_directories(KELVO_SCREENS_DIR);
    return fs::path(KELVO_SCREENS_DIR) / (name + ".png");
}

// How many pixels of the picture have exactly each of `colours`.
inline std::map<QRgb, int> CountColours(const QImage& image, const std::vector<QRgb>& colours) {
    std::map<QRgb, int> counts;
    for (QRgb c : colours) counts[c] = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (auto it = counts.find(image.pixel(x, y) | 0xFF000000u); it != counts.end())
                ++it->second;
    return counts;
}

class KelvoE2eScreens : public KelvoE2e {
protected:
    // Draws `window` into screens/NAME.png; the picture, null when there is none.
    QImage Draw(const std::string& window, const std::string& name) {
        auto png = Screen(name);
        fs::remove(png);
        auto r = Sim({"ui", "screenshot", window, png.string()});
        EXPECT_EQ(r.exit_code, 0) << name << ": " << r.err;
        QImage image(QString::fromStdString(png.string()));
        EXPECT_FALSE(image.isNull()) << png;
        return image;
    }
    // Opens a dialog with a menu command, draws it and closes it with `close`.
    void DrawDialog(int command, int window, const std::string& name, int close, QSize at_least) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Sim({"ui", "command", Id(IDD_MAIN), Id(command)}).exit_code, 0);
        ASSERT_TRUE(WaitForWindow(window));
        QImage image = Draw(Id(window), name);
        EXPECT_GE(image.width(), at_least.width());
        EXPECT_GE(image.height(), at_least.height());
        ASSERT_EQ(Sim({"ui", "click", Id(window), Id(close)}).exit_code, 0);
        ASSERT_TRUE(WaitForWindowGone(window));
    }
};

}  // namespace kelvo_e2e
