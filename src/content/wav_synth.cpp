// Synthesizer: one directive per line, voices between "voice" and "end"; rendering is a plain
// per-sample loop in double precision, deterministic for a given patch on one machine.
#include "content/wav_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "content/text_reader.h"

namespace {

// Turns patch text into a list of voices and the voices into samples. CompileSynth reads the text
// line by line, gathering errors as it goes, and fills a SynthPatch whose times are already in
// seconds. RenderSynth and SynthPeak both take that patch through Mix, which adds each voice,
// shaped by Envelope, into one buffer of doubles. Nothing is limited until RenderSynth converts to
// 16 bits, so SynthPeak sees the true height of the sum. The ranges checked while compiling are
// what the rendering arithmetic relies on, such as start frequencies of at least 1 Hz.
constexpr double kPi = 3.14159265358979323846;

// '#' at the start of a word starts a comment; patches have no strings.
constexpr TextSyntax kSynthSyntax{"#", false, false, false};

// One numeric voice setting: lo and hi are in the units of the text and are checked before scale
// is applied, and the member pointer lets one code path store them all.
struct Range {
    const char* name;
    double lo, hi;
    double scale;  // milliseconds in the text, seconds inside
    double SynthVoice::*field;
};

// Takes u in seconds since the voice began. The release starts from whatever height the envelope
// had at v.length, so a voice shorter than its attack does not jump: with attack 0.002 and length
// 0.001 it fades from 0.5, not from 1.
double Envelope(const SynthVoice& v, double u) {
    auto held = [&](double t) {
        if (t < v.attack) return t / v.attack;
        t -= v.attack;
        if (t < v.decay) return 1 - (1 - v.sustain) * t / v.decay;
        return v.sustain;
    };
    if (u < v.length) return held(u);
    double r = u - v.length;
    // Also catches a release of zero before the division below.
    if (r >= v.release) return 0;
    return held(v.length) * (1 - r / v.release);
}

// Renders into a double buffer so that both the peak and the clipped samples come from one pass.
std::vector<double> Mix(const SynthPatch& patch) {
    double total = 0;
    // A voice sounds for its length plus its release, so the buffer must reach the latest such
    // end. A patch without voices gives an empty buffer.
    for (const SynthVoice& v : patch.voices) total = std::max(total, v.start + v.length + v.release);
    // The small allowance keeps 0.05 + 0.1 seconds from rounding up to one more sample.
    size_t count = static_cast<size_t>(std::ceil(total * patch.rate - 1e-6));
    std::vector<double> mix(count, 0.0);
    for (const SynthVoice& v : patch.voices) {
        // First sample at or after the voice's start: 0.001 s at 11025 Hz is 11.025, so sample 12.
        // The allowance matches the one for the buffer's size.
        size_t first = static_cast<size_t>(std::ceil(v.start * patch.rate - 1e-6));
        double phase = 0;
        // The register must never be zero, since it would then stay zero. Setting the low bit
        // ensures that, and makes seeds 2 and 3 sound alike.
        uint32_t lfsr = v.seed ? (v.seed & 0x7FFF) | 1 : 1;
        double noise = 1;
        for (size_t n = first; n < count; ++n) {
            double u = double(n) / patch.rate - v.start;
            if (u >= v.length + v.release) break;
            // Stays at 1 through the release, which therefore holds the end frequency; a voice of
            // zero length uses that frequency throughout.
            double progress = v.length > 0 ? std::min(1.0, u / v.length) : 1;
            // Halfway from 440 to 880 Hz the exponential sweep is at about 622 Hz, the linear one
            // at 660.
            double f = v.expSweep ? v.freqStart * std::pow(v.freqEnd / v.freqStart, progress)
                                  : v.freqStart + (v.freqEnd - v.freqStart) * progress;
            // 1200 cents are an octave, so a depth of 100 swings the frequency by a factor of up
            // to about 1.059 either way.
            if (v.vibratoRate > 0)
                f *= std::pow(2.0, v.vibratoCents / 1200 * std::sin(2 * kPi * v.vibratoRate * u));
            double frac = phase - std::floor(phase);
            double s = 0;
            switch (v.wave) {
                case SynthWave::kSine:
                    s = std::sin(2 * kPi * frac);
                    break;
                case SynthWave::kSquare:
                    s = frac < v.duty ? 1 : -1;
                    break;
                case SynthWave::kTriangle:
                    // Rises from -1 to 1 over the first half of the cycle and falls back over the
                    // second.
                    s = frac < 0.5 ? 4 * frac - 1 : 3 - 4 * frac;
                    break;
                case SynthWave::kSaw:
                    s = 2 * frac - 1;
                    break;
                case SynthWave::kNoise:
                    s = noise;
                    break;
            }
            if (v.ring > 0) s *= std::sin(2 * kPi * v.ring * u);
            mix[n] += s * Envelope(v, u) * v.level * patch.gain;
            // Phase is accumulated in cycles rather than computed as frequency times time, so a
            // sweep or vibrato bends the pitch without a jump in the waveform.
            double next = phase + f / patch.rate;
            // Counts the whole cycles crossed by this sample, which can be more than one: 20000 Hz
            // at a rate of 8000 advances 2.5 cycles, giving two steps from phase 0.
            for (long steps = long(std::floor(next)) - long(std::floor(phase)); steps > 0; --steps) {
                // 15-bit maximal-length shift register, one step per noise period.
                uint32_t bit = (lfsr ^ (lfsr >> 1)) & 1;
                lfsr = (lfsr >> 1) | (bit << 14);
                noise = (lfsr & 1) ? 1 : -1;
            }
            phase = next - std::floor(next);
        }
    }
    return mix;
}

}  // namespace

bool CompileSynth(std::string_view text, SynthPatch* out, std::vector<SynthError>* errors) {
    static const Range kTimes[] = {
        {"start", 0, kSynthMaxSeconds * 1000, 0.001, &SynthVoice::start},
        {"length", 0, kSynthMaxSeconds * 1000, 0.001, &SynthVoice::length},
        {"attack", 0, 10000, 0.001, &SynthVoice::attack},
        {"decay", 0, 10000, 0.001, &SynthVoice::decay},
        {"release", 0, 10000, 0.001, &SynthVoice::release},
        {"sustain", 0, 1, 1, &SynthVoice::sustain},
        {"level", 0, 4, 1, &SynthVoice::level},
        {"duty", 0.01, 0.99, 1, &SynthVoice::duty},
        {"ring", 0, 20000, 1, &SynthVoice::ring},
    };
    // The caller's list may already hold errors; success depends only on those added here.
    size_t before = errors->size();
    *out = SynthPatch{};
    bool inVoice = false;
    int line = 0, voiceLine = 0;
    // Captures line by reference, so a message carries the line being read; errors about a whole
    // voice use voiceLine instead.
    auto error = [&](const std::string& m) { errors->push_back({line, m}); };
    std::vector<TextToken> tok;
    for (const TextLine& textLine : SplitTextLines(text)) {
        line = textLine.number;
        std::string unused;
        TokenizeTextLine(textLine.text, kSynthSyntax, &tok, &unused);  // cannot fail without strings
        if (tok.empty()) continue;
        std::string_view word = tok[0].text;
        size_t args = tok.size() - 1;
        double a = 0, b = 0;
        if (word == "voice") {
            // The voice already open stays open, and the settings that follow go into it.
            if (inVoice)
                error("voice inside a voice: close the previous one with 'end'");
            else if (args != 0)
                error("'voice' takes nothing after it");
            else if (out->voices.size() == 64)
                error("at most 64 voices");
            else {
                inVoice = true;
                voiceLine = line;
                out->voices.emplace_back();
                out->voices.back().line = line;
            }
            continue;
        }
        if (word == "end") {
            if (!inVoice)
                error("'end' outside a voice");
            else if (args != 0)
                error("'end' takes nothing after it");
            else {
                SynthVoice& v = out->voices.back();
                // Checked only here because settings come in any order and each can be in range
                // while the sum is not: length 9990 with the default release of 20 ms ends at
                // 10.01 s.
                if (v.start + v.length + v.release > kSynthMaxSeconds)
                    errors->push_back({voiceLine, "voice ends after 10 seconds"});
                inVoice = false;
            }
            continue;
        }
        // Patch-wide settings are also accepted between and after voices; the last value wins for
        // all of them.
        if (!inVoice) {
            if (word == "rate") {
                // The count is tested first so that tok[1] exists when it is read; the floor test
                // rejects fractions such as 11025.5.
                if (args != 1 || !ReadTextReal(tok[1].text, 8000, 48000, &a) || a != std::floor(a))
                    error("rate needs samples a second, 8000..48000");
                else
                    out->rate = static_cast<uint32_t>(a);
            } else if (word == "gain") {
                if (args != 1 || !ReadTextReal(tok[1].text, 0, 4, &a))
                    error("gain needs a factor, 0..4");
                else
                    out->gain = a;
            } else {
                error("unknown directive '" + std::string(word) + "' outside a voice");
            }
            continue;
        }
        // Fetched anew for each line, since adding a voice can move the others in memory.
        SynthVoice& v = out->voices.back();
        if (word == "wave") {
            static const std::pair<const char*, SynthWave> kWaves[] = {{"sine", SynthWave::kSine},
                                                                       {"square", SynthWave::kSquare},
                                                                       {"triangle", SynthWave::kTriangle},
                                                                       {"saw", SynthWave::kSaw},
                                                                       {"noise", SynthWave::kNoise}};
            bool found = false;
            for (const auto& [name, w] : kWaves)
                if (args == 1 && tok[1].text == name) v.wave = w, found = true;
            if (!found) error("wave must be sine, square, triangle, saw or noise");
        } else if (word == "freq") {
            // With one number the end frequency is set to the start, which also cancels a sweep
            // given earlier in the voice.
            if ((args != 1 && args != 2) || !ReadTextReal(tok[1].text, 1, 20000, &a) ||
                (args == 2 && !ReadTextReal(tok[2].text, 1, 20000, &b)))
                error("freq needs a start and an optional end frequency, 1..20000 Hz");
            else
                v.freqStart = a, v.freqEnd = args == 2 ? b : a;
        } else if (word == "sweep") {
            if (args == 1 && tok[1].text == "exp")
                v.expSweep = true;
            else if (args == 1 && tok[1].text == "lin")
                v.expSweep = false;
            else
                error("sweep must be exp or lin");
        } else if (word == "vibrato") {
            if (args != 2 || !ReadTextReal(tok[1].text, 0, 100, &a) ||
                !ReadTextReal(tok[2].text, 0, 2400, &b))
                error("vibrato needs a rate (0..100 Hz) and a depth (0..2400 cents)");
            else
                v.vibratoRate = a, v.vibratoCents = b;
        } else if (word == "seed") {
            if (args != 1 || !ReadTextReal(tok[1].text, 1, 32767, &a) || a != std::floor(a))
                error("seed must be 1..32767");
            else
                v.seed = static_cast<uint32_t>(a);
        } else {
            const Range* r = nullptr;
            for (const Range& k : kTimes)
                if (word == k.name) r = &k;
            if (!r) {
                error("unknown voice setting '" + std::string(word) + "'");
            } else if (args != 1 || !ReadTextReal(tok[1].text, r->lo, r->hi, &a)) {
                char buf[128];
                std::snprintf(buf, sizeof buf, "%s needs one number, %g..%g%s", r->name, r->lo, r->hi,
                              r->scale < 1 ? " ms" : "");
                error(buf);
            } else {
                // "attack 5" is stored as 0.005.
                v.*(r->field) = a * r->scale;
            }
        }
    }
    if (inVoice) errors->push_back({voiceLine, "voice is not closed with 'end'"});
    // Reported only when nothing else went wrong, so a rejected 'voice' line does not bring a
    // second, misleading message.
    if (out->voices.empty() && errors->size() == before) errors->push_back({1, "the patch has no voices"});
    return errors->size() == before;
}

WavData RenderSynth(const SynthPatch& patch) {
    WavData wav;
    wav.rate = patch.rate;
    wav.channels = 1;
    std::vector<double> mix = Mix(patch);
    wav.samples.resize(mix.size());
    // Full scale is 32767 both ways, so -32768 does not occur; 0.5 becomes 16384.
    for (size_t i = 0; i < mix.size(); ++i)
        wav.samples[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i], -1.0, 1.0) * 32767));
    return wav;
}

// Mixes the whole patch again, at the cost of a full render. A result above 1 means RenderSynth
// clips.
double SynthPeak(const SynthPatch& patch) {
    double peak = 0;
    for (double s : Mix(patch)) peak = std::max(peak, std::fabs(s));
    return peak;
}
