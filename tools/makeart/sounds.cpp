// SPDX-License-Identifier: GPL-3.0-or-later
// The two sounds, synthesised: a quiet clock tick that loops every second
// while a Pomodoro runs, and a short chime for the end of it.

#include "art.h"
#include "common.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace art {

namespace {

constexpr int kRate = 22050;
constexpr double kTwoPi = 2 * std::numbers::pi;

void putLe(QByteArray &out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// Canonical 44-byte RIFF header for 16-bit mono PCM.
void writeWav(const std::vector<double> &samples, const QString &path)
{
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    QByteArray out;
    out.append("RIFF");
    putLe(out, 36 + dataBytes, 4);
    out.append("WAVEfmt ");
    putLe(out, 16, 4);
    putLe(out, 1, 2); // PCM
    putLe(out, 1, 2); // mono
    putLe(out, kRate, 4);
    putLe(out, kRate * 2, 4);
    putLe(out, 2, 2);
    putLe(out, 16, 2);
    out.append("data");
    putLe(out, dataBytes, 4);
    for (double s : samples) {
        const long v = std::lround(std::clamp(s, -1.0, 1.0) * 32767.0);
        putLe(out, std::uint32_t(std::uint16_t(std::int16_t(v))), 2);
    }
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        std::fprintf(stderr, "makeart: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

void normalise(std::vector<double> &samples, double peak)
{
    double max = 0;
    for (double s : samples)
        max = std::max(max, std::abs(s));
    if (max > 0)
        for (double &s : samples)
            s *= peak / max;
}

struct Partial {
    double frequency, amplitude, decay; // decay: time constant in seconds
};

void addPartials(std::vector<double> &out, double start, double attack, const std::vector<Partial> &partials)
{
    const int first = int(start * kRate);
    for (int i = first; i < int(out.size()); ++i) {
        const double t = double(i - first) / kRate;
        const double env = t < attack ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / attack) : 1.0;
        double v = 0;
        for (const Partial &p : partials)
            v += p.amplitude * std::exp(-t / p.decay) * std::sin(kTwoPi * p.frequency * t);
        out[i] += env * v;
    }
}

// ---- Tick ---------------------------------------------------------------

void tick(const QString &resources)
{
    std::vector<double> s(kRate, 0.0); // exactly one second
    const double start = 0.004;

    // The escapement: a few short, bright resonances...
    addPartials(s, start, 0.0004,
                {{2230, 0.55, 0.0045}, {3410, 0.30, 0.0030}, {1180, 0.45, 0.0090}, {540, 0.35, 0.0160}});
    // ...over a tiny burst of softened noise for the "wooden" knock.
    Rng rng(2024);
    double low = 0;
    const int first = int(start * kRate);
    for (int i = first; i < first + kRate / 20; ++i) {
        const double t = double(i - first) / kRate;
        low += 0.35 * (rng.range(-1, 1) - low);
        s[i] += 0.5 * low * std::exp(-t / 0.0025) * std::min(1.0, t / 0.0004);
    }
    // Silence well before the loop point, so the repeat is seamless.
    const int fadeFrom = kRate / 5, fadeTo = kRate * 3 / 10;
    for (int i = fadeFrom; i < kRate; ++i)
        s[i] *= i >= fadeTo ? 0.0 : 0.5 + 0.5 * std::cos(std::numbers::pi * (i - fadeFrom) / (fadeTo - fadeFrom));
    normalise(s, 0.22);
    writeWav(s, resources + QStringLiteral("/sounds/ding.wav"));
}

// ---- Chime ------------------------------------------------------------------

std::vector<Partial> bell(double f, double loudness)
{
    // Mildly inharmonic partials and a slightly detuned twin give the
    // shimmer of a small metal bar rather than a flat electronic beep.
    return {
        {f, 1.0 * loudness, 0.90},       {f + 0.9, 0.35 * loudness, 0.80},
        {f * 2.0, 0.40 * loudness, 0.45}, {f * 3.01, 0.18 * loudness, 0.28},
        {f * 4.16, 0.10 * loudness, 0.16}, {f * 5.43, 0.05 * loudness, 0.09},
    };
}

void chime(const QString &resources)
{
    const int length = int(2.5 * kRate);
    std::vector<double> s(length, 0.0);
    // Two rising arpeggios of a major chord, the second one softer.
    const double notes[] = {783.99, 1046.50, 1318.51, 1567.98};
    for (int round = 0; round < 2; ++round) {
        for (int n = 0; n < 4; ++n) {
            const double when = 0.02 + round * 1.0 + n * 0.16;
            addPartials(s, when, 0.004, bell(notes[n], round == 0 ? 1.0 : 0.7));
        }
    }
    const int fadeFrom = int(2.1 * kRate);
    for (int i = fadeFrom; i < length; ++i)
        s[i] *= 0.5 + 0.5 * std::cos(std::numbers::pi * (i - fadeFrom) / (length - fadeFrom));
    normalise(s, 0.62);
    writeWav(s, resources + QStringLiteral("/sounds/ringin.wav"));
}

} // namespace

void makeSounds(const QString &resources)
{
    tick(resources);
    chime(resources);
}

} // namespace art
