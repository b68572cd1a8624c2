// Instrument synthesis: every drum, tone and effect of the song, computed from oscillators and noise.
#include <algorithm>
#include <cmath>

#include "songgen.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
// Each sample is computed at a rate that fits what it holds.
constexpr double kKickRate = 22050.0;      // Hz: the kick, a falling sine under a soft tick
constexpr double kMetalRate = 32000.0;     // Hz: snare, clap, hats and crash, bright to 15 kHz
constexpr double kTomRate = 16000.0;       // Hz: the tom, a sine of 130 Hz and a short tick
constexpr double kNoiseRate = 16000.0;     // Hz: the riser, whose band climbs to 7 kHz
constexpr double kPluckRate = 16000.0;     // Hz at C-5: the pluck's partials stay below 7.5 kHz there
constexpr double kTopPartialHz = 15000.0;  // partials above this at the highest note of a range are left out
constexpr double kPeak = 0.95;             // every sample is scaled to this part of full scale

// A small deterministic noise source (xorshift32); one per instrument, fixed seeds.
struct Noise {
    uint32_t state;
    double next()
    {  // uniform in [-1, 1)
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 2147483648.0 - 1.0;
    }
};

// A two-pole filter in the topology-preserving form: stable at every cutoff, smooth under sweeps.
struct StateVariable {
    double ic1 = 0, ic2 = 0;             // integrator states
    double low = 0, band = 0, high = 0;  // outputs of the last step
    void step(double x, double cutoffHz, double q, double rate)
    {
        const double g = std::tan(kPi * std::min(cutoffHz, rate * 0.49) / rate);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + g * a1 * v3;
        const double v2 = ic2 + g * v1;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        low = v2;
        band = v1;
        high = x - k * v1 - v2;
    }
};

// The frames of a signal scaled so that its largest magnitude is kPeak of full scale, in 16-bit
// steps; rounded to whole 8-bit steps (multiples of 256) when `eightBit`.
std::vector<int16_t> toPcm(const std::vector<double>& x, bool eightBit)
{
    double peak = 0;
    for (double v : x)
        peak = std::max(peak, std::fabs(v));
    const double step = eightBit ? 256.0 : 1.0;
    const double scale = peak > 0 ? kPeak * 32767.0 / peak / step : 0.0;
    std::vector<int16_t> out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = int16_t(std::lround(x[i] * scale) * long(step));
    return out;
}

// Soft saturation: the signal over its peak through tanh(drive x) / tanh(drive). A pointwise
// curve, so a loop stays seamless; it raises the body of a tone against its peaks.
void saturate(std::vector<double>& x, double drive)
{
    double peak = 0;
    for (double v : x)
        peak = std::max(peak, std::fabs(v));
    if (peak <= 0)
        return;
    const double norm = std::tanh(drive);
    for (double& v : x)
        v = std::tanh(drive * v / peak) / norm;
}

// Fades the last `frames` frames linearly to zero so that a one-shot ends without a click.
void fadeTail(std::vector<double>& x, size_t frames)
{
    frames = std::min(frames, x.size());
    for (size_t i = 0; i < frames; ++i)
        x[x.size() - 1 - i] *= double(i) / double(frames);
}

// The tuning at which `baseNote` plays a sample at about `rate` frames per second, and the
// exact rate it then plays at.
SampleTuning tuneAt(double rate, int baseNote)
{
    SampleTuning t = tuningForRate(rate * std::pow(2.0, (kXmNoteC4 - baseNote) / 12.0));
    t.rate *= std::pow(2.0, (baseNote - kXmNoteC4) / 12.0);
    return t;
}

// Noisy one-shots are stored as 8 bits (`eightBit`): their own noise hides the coarser steps.
XmSample makeSample(const char* name, const std::vector<double>& signal, const SampleTuning& t, uint8_t panning,
                    bool eightBit = false)
{
    XmSample s;
    s.name = name;
    s.data = toPcm(signal, eightBit);
    s.eightBit = eightBit;
    s.relativeNote = t.relativeNote;
    s.fineTune = t.fineTune;
    s.panning = panning;
    return s;
}

XmEnvelope envelope(std::initializer_list<XmEnvelopePoint> points, int sustainPoint)
{
    XmEnvelope e;
    e.points = points;
    e.sustainPoint = sustainPoint;
    return e;
}

XmInstrument makeInstrument(const char* name, std::vector<XmSample> samples, XmEnvelope env, uint16_t fadeout)
{
    XmInstrument ins;
    ins.name = name;
    ins.samples = std::move(samples);
    ins.volumeEnvelope = std::move(env);
    ins.fadeout = fadeout;
    return ins;
}

// A one-shot drum: no envelope needed, the sample carries its own decay.
XmInstrument drum(const char* name, const std::vector<double>& signal, const SampleTuning& t, uint8_t panning,
                  bool eightBit)
{
    return makeInstrument(name, {makeSample(name, signal, t, panning, eightBit)}, XmEnvelope{}, 0);
}

// ---- Periodic tones ----
// A loopable tone: partials with a whole number of cycles over `frames` frames, so that the
// buffer repeats without a seam. Each partial is {cycles, amplitude, phase in turns}.
struct Partial {
    double cycles;
    double amplitude;
    double phase;
};

std::vector<double> renderPartials(const std::vector<Partial>& partials, size_t frames)
{
    std::vector<double> x(frames, 0.0);
    for (const Partial& p : partials) {
        const double w = kTwoPi * p.cycles / double(frames);
        const double ph = kTwoPi * p.phase;
        for (size_t i = 0; i < frames; ++i)
            x[i] += p.amplitude * std::sin(w * double(i) + ph);
    }
    return x;
}

// Gain of a gentle low-pass at harmonic k with corner harmonic kc (fourth order roll-off).
double softLowPass(double k, double kc) { return 1.0 / std::sqrt(1.0 + std::pow(k / kc, 4.0)); }

// Partials of an ensemble of detuned saws over a loop of `cycles` periods of the base note:
// oscillator d runs `cycles + d` periods; harmonics stop where the top note would pass kTopPartialHz.
void addSawEnsemble(std::vector<Partial>& out, int cycles, const std::vector<int>& detunes, double kc, double slope,
                    double topRatio, double baseHz, Noise& noise)
{
    for (int d : detunes) {
        const double oscCycles = cycles + d;
        for (int k = 1;; ++k) {
            if (k * baseHz * topRatio > kTopPartialHz)
                break;
            const double a = softLowPass(k, kc) / std::pow(double(k), slope) / double(detunes.size());
            out.push_back({oscCycles * k, a, 0.5 * (noise.next() + 1.0)});
        }
    }
}

// A looped sample over whole periods: `period` frames per period at C-4, `cycles` periods,
// saturated by `drive`.
XmSample loopedTone(const char* name, const std::vector<Partial>& partials, int period, int cycles, double drive,
                    uint8_t panning)
{
    const SampleTuning t = tuningForRate(period * kXmC4Hz);
    std::vector<double> x = renderPartials(partials, size_t(period) * size_t(cycles));
    saturate(x, drive);
    XmSample s = makeSample(name, x, t, panning);
    s.loop = XmLoop::forward;
    s.loopStart = 0;
    s.loopLength = uint32_t(s.data.size());
    return s;
}

// ---- Drums ----

std::vector<double> kickSignal(double rate)
{
    const size_t n = size_t(0.5 * rate);
    std::vector<double> x(n);
    Noise noise{0x1234567u};
    double phase = 0, click = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double f = 47.0 + 125.0 * std::exp(-t / 0.032) + 380.0 * std::exp(-t / 0.0035);
        phase += kTwoPi * f / rate;
        const double amp = (1.0 - std::exp(-t / 0.0008)) * std::exp(-t / 0.30);
        click = 0.7 * click + 0.3 * noise.next();  // a soft low-passed tick at the start
        x[i] = std::tanh(1.8 * amp * std::sin(phase)) / std::tanh(1.8) + 0.25 * click * std::exp(-t / 0.003);
    }
    fadeTail(x, size_t(0.03 * rate));
    return x;
}

std::vector<double> snareSignal(double rate)
{
    const size_t n = size_t(0.42 * rate);
    std::vector<double> x(n);
    Noise noise{0xBADC0DEu};
    StateVariable bright, room;
    double p1 = 0, p2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        p1 += kTwoPi * 188.0 * (1.0 + 0.18 * std::exp(-t / 0.012)) / rate;
        p2 += kTwoPi * 331.0 / rate;
        const double body = 0.75 * std::sin(p1) * std::exp(-t / 0.055) + 0.3 * std::sin(p2) * std::exp(-t / 0.03);
        const double w = noise.next();
        bright.step(w, 2200.0, 0.7, rate);
        room.step(w, 4200.0, 0.6, rate);
        const double snap = bright.high * std::exp(-t / 0.11);
        const double tail = 0.22 * room.low * std::exp(-t / 0.2) * (1.0 - std::exp(-t / 0.012));
        x[i] = body + 0.9 * snap + tail;
    }
    fadeTail(x, size_t(0.04 * rate));
    return x;
}

std::vector<double> clapSignal(double rate)
{
    const size_t n = size_t(0.48 * rate);
    std::vector<double> x(n);
    Noise noise{0xC1A9u};
    StateVariable band, low;
    const double bursts[4] = {0.0, 0.0095, 0.0185, 0.029};  // s: the hands of the clap
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        double env = 0;
        for (double b : bursts)
            if (t >= b)
                env = std::max(env, std::exp(-(t - b) / 0.0045));
        if (t >= bursts[3])
            env = std::max(env, 0.8 * std::exp(-(t - bursts[3]) / 0.13));
        const double w = noise.next();
        band.step(w, 1250.0, 1.3, rate);
        low.step(band.band, 5000.0, 0.7, rate);
        x[i] = env * (band.band + 0.25 * w * std::exp(-t / 0.02));
    }
    fadeTail(x, size_t(0.04 * rate));
    return x;
}

// Six detuned square oscillators at unrelated frequencies: the metallic body of hats and crash.
double metalCluster(double t, double scale)
{
    const double freqs[6] = {331.0, 447.0, 523.7, 641.3, 813.9, 977.1};  // Hz at scale 1
    double s = 0;
    for (double f : freqs)
        s += std::sin(kTwoPi * f * scale * t) >= 0 ? 1.0 : -1.0;
    return s / 6.0;
}

std::vector<double> hatSignal(double rate, double decay, double length, uint32_t seed)
{
    const size_t n = size_t(length * rate);
    std::vector<double> x(n);
    Noise noise{seed};
    StateVariable hp1, hp2;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double src = 0.6 * metalCluster(t, 1.0) + 0.7 * noise.next();
        hp1.step(src, 7200.0, 0.8, rate);
        hp2.step(hp1.high, 9500.0, 1.1, rate);
        const double env = (1.0 - std::exp(-t / 0.0004)) * (0.55 * std::exp(-t / 0.01) + 0.45 * std::exp(-t / decay));
        x[i] = env * (hp1.high + 0.6 * hp2.band);
    }
    fadeTail(x, size_t(0.02 * rate));
    return x;
}

std::vector<double> crashSignal(double rate)
{
    const size_t n = size_t(2.2 * rate);
    std::vector<double> x(n);
    Noise noise{0xC7A5Eu};
    StateVariable hp, air;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double src = 0.45 * metalCluster(t, 1.37) + 0.35 * metalCluster(t, 2.11) + 0.8 * noise.next();
        hp.step(src, 3800.0, 0.7, rate);
        air.step(hp.high, 12500.0, 0.7, rate);
        const double env = (1.0 - std::exp(-t / 0.0015)) * (0.45 * std::exp(-t / 0.07) + 0.55 * std::exp(-t / 0.75));
        x[i] = env * air.low;
    }
    fadeTail(x, size_t(0.2 * rate));
    return x;
}

std::vector<double> tomSignal(double rate)
{
    const size_t n = size_t(0.55 * rate);
    std::vector<double> x(n);
    Noise noise{0x70Au};
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        phase += kTwoPi * kXmC4Hz * 0.5 * (1.0 + 0.45 * std::exp(-t / 0.035)) / rate;
        x[i] = std::sin(phase) * std::exp(-t / 0.17) + 0.2 * noise.next() * std::exp(-t / 0.006);
    }
    fadeTail(x, size_t(0.04 * rate));
    return x;
}

// Band-passed noise whose centre climbs from 250 Hz to 7 kHz while it swells.
std::vector<double> riserSignal(double rate, double seconds)
{
    const size_t n = size_t(seconds * rate);
    std::vector<double> x(n);
    Noise noise{0x5EEDu};
    StateVariable band;
    for (size_t i = 0; i < n; ++i) {
        const double u = double(i) / double(n);
        const double centre = 250.0 * std::pow(7000.0 / 250.0, u);
        band.step(noise.next(), centre, 2.2, rate);
        x[i] = band.band * (0.08 + 0.92 * u * u);
    }
    fadeTail(x, size_t(0.004 * rate));
    return x;
}

// ---- Tones ----

// Saw and sub-sine bass whose filter closes over the first periods; the closed tone loops.
XmSample bassSample()
{
    constexpr int kPeriod = 256;       // frames per period at C-4
    constexpr int kSweepCycles = 16;   // periods over which the filter closes
    constexpr int kLoopCycles = 8;     // periods of the closed tone that loop
    constexpr double kTopRatio = 0.7;  // highest bass note (about F-3) over C-4
    const int total = kSweepCycles + kLoopCycles;
    const SampleTuning t = tuningForRate(kPeriod * kXmC4Hz);
    const int harmonics = std::min(kPeriod / 2 - 1, int(kTopPartialHz / (kXmC4Hz * kTopRatio)));
    std::vector<double> x(size_t(kPeriod) * total);
    for (size_t i = 0; i < x.size(); ++i) {
        const double cycle = double(i) / kPeriod;
        const double closing = std::min(cycle / kSweepCycles, 1.0);
        const double kc = 3.2 + 14.0 * std::pow(1.0 - closing, 2.0);  // corner harmonic
        const double ph = kTwoPi * cycle;
        double s = 0.55 * std::sin(ph);
        for (int k = 1; k <= harmonics; ++k) {
            const double bump = 1.0 + 0.9 * std::exp(-std::pow((k - kc) / 1.3, 2.0));  // a little resonance
            s += softLowPass(k, kc) * bump / k * std::sin(ph * k);
        }
        x[i] = s;
    }
    saturate(x, 1.3);
    XmSample s = makeSample("bass", x, t, 128);
    s.loop = XmLoop::forward;
    s.loopStart = uint32_t(kPeriod * kSweepCycles);
    s.loopLength = uint32_t(kPeriod * kLoopCycles);
    return s;
}

// Frames per period at C-4 of the pad and strings: their partials up to E-5 stop at the 22nd.
constexpr int kEnsemblePeriod = 48;

XmSample padSample()
{
    Noise noise{0x9AD5u};
    std::vector<Partial> partials;
    // Five saws 0, +-3.4 and +-6.8 cents apart; notes up to E-5.
    addSawEnsemble(partials, 512, {-2, -1, 0, 1, 2}, 6.5, 1.0, 2.52, kXmC4Hz, noise);
    return loopedTone("pad", partials, kEnsemblePeriod, 512, 1.6, 128);
}

XmSample stringsSample()
{
    Noise noise{0x57121u};
    std::vector<Partial> partials;
    // Seven darker saws spread to +-10 cents, softer top; notes up to E-5.
    addSawEnsemble(partials, 512, {-3, -2, -1, 0, 1, 2, 3}, 4.2, 1.25, 2.52, kXmC4Hz, noise);
    return loopedTone("strings", partials, kEnsemblePeriod, 512, 1.5, 128);
}

// The lead for one key range whose highest note is `topRatio` times C-4, `period` frames a
// period at C-4: twice its highest partial or more.
XmSample leadSample(const char* name, double topRatio, int period, uint32_t seed)
{
    Noise noise{seed};
    std::vector<Partial> partials;
    addSawEnsemble(partials, 256, {-1, 1}, 7.0, 1.0, topRatio, kXmC4Hz, noise);
    // A square an octave down gives the lead its body: odd harmonics of 128 periods.
    for (int k = 1;; k += 2) {
        if (k * 0.5 * kXmC4Hz * topRatio > kTopPartialHz)
            break;
        partials.push_back({128.0 * k, 0.32 * softLowPass(k, 9.0) / k, 0.0});
    }
    return loopedTone(name, partials, period, 256, 1.6, 128);
}

// A pluck whose higher harmonics die first; computed at C-5, heard from C-4 to C-7.
XmSample pluckSample()
{
    const SampleTuning t = tuneAt(kPluckRate, kXmNoteC4 + 12);
    const double f = noteHz(kXmNoteC4 + 12);
    const int harmonics = int(kTopPartialHz / (f * 2.0));
    const size_t n = size_t(0.8 * t.rate);
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i) {
        const double time = double(i) / t.rate;
        double s = 0;
        for (int k = 1; k <= harmonics; ++k) {
            const double shape = (k % 2 == 1 ? 1.0 : 0.55) / k;  // between square and saw
            s += shape * std::exp(-time * (4.0 + 3.5 * k)) * std::sin(kTwoPi * f * k * time);
        }
        x[i] = s * std::exp(-time / 0.45) * (1.0 - std::exp(-time / 0.003));
    }
    fadeTail(x, size_t(0.05 * t.rate));
    return makeSample("pluck", x, t, 128);
}

// A two-operator bell: a modulator at 3.5 times the carrier, its index falling fast. The carrier
// has kBellPeriod frames a period at C-5, so from kBellHoldSeconds on, where the decay is left to
// the instrument's envelope, two periods repeat exactly and loop.
constexpr int kBellPeriod = 42;           // frames a period at C-5: 22 kHz, the sidebands below 7 kHz
constexpr double kBellHoldSeconds = 0.5;  // the sample's own decay and index fall end here
constexpr int kBellLoopPeriods = 8;       // periods of the loop; a whole number of the modulator's too

XmSample bellSample()
{
    const SampleTuning t = tuneAt(kBellPeriod * noteHz(kXmNoteC4 + 12), kXmNoteC4 + 12);
    const size_t hold =
        size_t(kBellHoldSeconds * kBellPeriod * noteHz(kXmNoteC4 + 12)) / (2 * kBellPeriod) * (2 * kBellPeriod);
    const size_t n = hold + size_t(kBellLoopPeriods * kBellPeriod);
    const double held = double(hold) / (kBellPeriod * noteHz(kXmNoteC4 + 12));  // seconds at C-5
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i) {
        const double phase = kTwoPi * double(i) / kBellPeriod;  // the carrier's
        const double time = std::min(double(i) / (kBellPeriod * noteHz(kXmNoteC4 + 12)), held);
        const double index = 1.7 * std::exp(-time / 0.14) + 0.25;
        const double body = std::sin(phase + index * std::sin(3.5 * phase));
        const double octave = 0.22 * std::sin(2.0 * phase) * std::exp(-time / 0.5);
        x[i] = (body * std::exp(-time / 1.0) + octave) * (1.0 - std::exp(-time / 0.0015));
    }
    XmSample s = makeSample("bell", x, t, 128);
    s.loop = XmLoop::forward;
    s.loopStart = uint32_t(hold);
    s.loopLength = uint32_t(n - hold);
    return s;
}

// A chord-stab voice: detuned saws through a filter that closes over 0.3 s.
XmSample stabSample()
{
    // Its saturation makes partials above the 22nd: 64 frames a period keep them from folding back.
    const SampleTuning t = tuningForRate(64 * kXmC4Hz);
    const size_t n = size_t(0.75 * t.rate);
    const int detunes[5] = {-9, -4, 0, 5, 10};  // cents
    const int harmonics = int(kTopPartialHz / (kXmC4Hz * 2.52));
    Noise noise{0x57ABu};
    std::vector<double> phases(5 * size_t(harmonics));
    for (double& p : phases)
        p = kTwoPi * 0.5 * (noise.next() + 1.0);
    std::vector<double> x(n, 0.0);
    for (int o = 0; o < 5; ++o) {
        const double f = kXmC4Hz * std::pow(2.0, detunes[o] / 1200.0);
        for (int k = 1; k <= harmonics; ++k) {
            const double ph0 = phases[size_t(o * harmonics + k - 1)];
            const double w = kTwoPi * f * k / t.rate;
            for (size_t i = 0; i < n; ++i) {
                const double time = double(i) / t.rate;
                const double kc = 3.5 + 18.0 * std::exp(-time / 0.09);
                x[i] += softLowPass(k, kc) / k * std::sin(w * double(i) + ph0);
            }
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const double time = double(i) / t.rate;
        x[i] *= std::exp(-time / 0.35) * (1.0 - std::exp(-time / 0.001));
    }
    saturate(x, 2.2);
    fadeTail(x, size_t(0.05 * t.rate));
    return makeSample("stab", x, t, 128);
}

}  // namespace

std::vector<XmInstrument> synthesiseInstruments(double rowSeconds)
{
    std::vector<XmInstrument> all;
    const SampleTuning kick = tuningForRate(kKickRate), metal = tuningForRate(kMetalRate);
    const SampleTuning tom = tuningForRate(kTomRate), noise = tuningForRate(kNoiseRate);

    all.push_back(drum("kick", kickSignal(kick.rate), kick, 128, false));
    all.push_back(drum("snare", snareSignal(metal.rate), metal, 124, true));
    all.push_back(drum("clap", clapSignal(metal.rate), metal, 136, true));
    all.push_back(drum("closed hat", hatSignal(metal.rate, 0.03, 0.14, 0x4A7u), metal, 150, true));
    all.push_back(drum("open hat", hatSignal(metal.rate, 0.2, 0.5, 0x0BE4u), metal, 150, true));
    const std::vector<double> crash = crashSignal(metal.rate);
    all.push_back(drum("crash", crash, metal, 104, true));
    // The crash's first kReverseCrashRows rows backwards: it swells and stops on the attack.
    std::vector<double> reverse(crash.begin(),
                                crash.begin() + std::ptrdiff_t(kReverseCrashRows * rowSeconds * metal.rate));
    std::reverse(reverse.begin(), reverse.end());
    all.push_back(drum("reverse crash", reverse, metal, 152, true));
    all.push_back(drum("riser", riserSignal(noise.rate, kRiserRows * rowSeconds), noise, 128, true));
    all.push_back(drum("tom", tomSignal(tom.rate), tom, 128, false));

    // Sustained tones hold at their sustain point until key off, then fade.
    all.push_back(makeInstrument("bass", {bassSample()}, envelope({{0, 64}, {6, 54}, {40, 46}}, 2), 0x700));
    all.push_back(makeInstrument("pad", {padSample()}, envelope({{0, 0}, {8, 64}, {40, 52}}, 2), 0x1A0));
    all.push_back(makeInstrument("strings", {stringsSample()}, envelope({{0, 0}, {22, 50}, {48, 64}}, 2), 0x140));
    XmInstrument lead =
        makeInstrument("lead",
                       {leadSample("lead low", 1.9, 64, 0x1EADu), leadSample("lead mid", 3.8, 32, 0x1EAEu),
                        leadSample("lead high", 7.6, 16, 0x1EAFu)},
                       envelope({{0, 0}, {1, 64}, {10, 54}, {40, 48}}, 3), 0x900);
    for (int k = 0; k < 96; ++k)
        lead.keymap[size_t(k)] = uint8_t(k + 1 < kXmNoteC4 + 12 ? 0 : k + 1 < kXmNoteC4 + 24 ? 1 : 2);
    lead.vibratoType = 0;
    lead.vibratoSweep = 48;
    lead.vibratoDepth = 0;
    lead.vibratoRate = 9;
    all.push_back(lead);
    all.push_back(makeInstrument("pluck", {pluckSample()}, envelope({{0, 64}, {30, 40}, {60, 0}}, -1), 0xC00));
    // From the loop on the envelope carries the bell's decay of 1 s on into its linear fall.
    all.push_back(makeInstrument(
        "bell", {bellSample()},
        envelope({{0, 64}, {26, 56}, {50, 30}, {75, 15}, {100, 7}, {130, 3}, {160, 1}, {200, 0}}, -1), 0x200));
    all.push_back(makeInstrument("stab", {stabSample()}, envelope({{0, 64}, {20, 40}, {45, 0}}, -1), 0x800));
    return all;
}
