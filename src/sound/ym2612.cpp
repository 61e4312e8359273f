#include "sound/ym2612.h"

#include "sound/dac.h"
#include "sound/fm_tables.h"
#include "sound/psg.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillon::sound {

namespace {

constexpr std::array<uint8_t, 16> KEY_NOTE = { 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3 };

constexpr std::array<std::array<uint8_t, 32>, 4> DT = { {
    { 0 },
    { 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8 },
    { 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16 },
    { 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22 },
} };

constexpr std::array<std::array<uint8_t, 8>, 19> EG_INC = { {
    { 0, 1, 0, 1, 0, 1, 0, 1 },
    { 0, 1, 0, 1, 1, 1, 0, 1 },
    { 0, 1, 1, 1, 0, 1, 1, 1 },
    { 0, 1, 1, 1, 1, 1, 1, 1 },
    { 1, 1, 1, 1, 1, 1, 1, 1 },
    { 1, 1, 1, 2, 1, 1, 1, 2 },
    { 1, 2, 1, 2, 1, 2, 1, 2 },
    { 1, 2, 2, 2, 1, 2, 2, 2 },
    { 2, 2, 2, 2, 2, 2, 2, 2 },
    { 2, 2, 2, 4, 2, 2, 2, 4 },
    { 2, 4, 2, 4, 2, 4, 2, 4 },
    { 2, 4, 4, 4, 2, 4, 4, 4 },
    { 4, 4, 4, 4, 4, 4, 4, 4 },
    { 4, 4, 4, 8, 4, 4, 4, 8 },
    { 4, 8, 4, 8, 4, 8, 4, 8 },
    { 4, 8, 8, 8, 4, 8, 8, 8 },
    { 8, 8, 8, 8, 8, 8, 8, 8 },
    { 16, 16, 16, 16, 16, 16, 16, 16 },
    { 0, 0, 0, 0, 0, 0, 0, 0 },
} };

// Operator i takes the FM3 offset of this slot (the chip's register order).
constexpr std::array<uint8_t, 4> FM3_SLOT = { 0, 2, 1, 3 };

constexpr std::array<uint8_t, 4> AM_SHIFT = { 8, 3, 1, 0 };

uint32_t key_scale(FmOperator const& op, uint32_t kc) { return kc >> (3 - (op.ks_ar >> 6)); }

// An attack rate this fast reaches full level at once.
bool instant_attack(FmOperator const& op, uint32_t ks)
{
    uint32_t const ar = op.ks_ar & 31;
    return ar != 0 && 2 * ar + ks > 61;
}

EgPhase after_attack(FmOperator const& op) { return op.d1l_rr < 16 ? EgPhase::Sustain : EgPhase::Decay; }

bool ssg_output_inverted(FmOperator const& op)
{
    return (op.ssg_eg & 8) && op.eg_phase != EgPhase::Release && (((op.ssg_eg >> 2) & 1) != 0) != op.ssg_inverted;
}

// An envelope rate above any the counter divides: the attack completes at once.
constexpr uint32_t INSTANT_RATE = 64;

// The envelope's rate 0..63 in a phase, or INSTANT_RATE.
uint32_t envelope_rate(FmOperator const& op, EgPhase phase, uint32_t ks)
{
    switch (phase) {
    case EgPhase::Attack: {
        uint32_t const ar = op.ks_ar & 31;
        if (ar == 0)
            return 0;
        return 2 * ar + ks > 61 ? INSTANT_RATE : 2 * ar + ks;
    }
    case EgPhase::Decay: {
        uint32_t const d1r = op.am_d1r & 31;
        return d1r == 0 ? 0 : std::min<uint32_t>(2 * d1r + ks, 63);
    }
    case EgPhase::Sustain: {
        uint32_t const d2r = op.d2r & 31;
        return d2r == 0 ? 0 : std::min<uint32_t>(2 * d2r + ks, 63);
    }
    case EgPhase::Release: break;
    }
    return std::min<uint32_t>(4 * (op.d1l_rr & 15) + 2 + ks, 63);
}

// The envelope moves only on counter values that are multiples of 2^shift.
uint32_t envelope_shift(uint32_t rate) { return rate < 48 ? 11 - rate / 4 : 0; }

// The counter bits that must be clear for the envelope to move at all (none for an instant attack).
uint16_t envelope_mask(FmOperator const& op, EgPhase phase, uint32_t ks)
{
    uint32_t const rate = envelope_rate(op, phase, ks);
    return rate == INSTANT_RATE ? 0 : static_cast<uint16_t>((1u << envelope_shift(rate)) - 1);
}

void step_envelope(FmOperator& op, uint32_t ks, uint16_t eg_counter)
{
    uint32_t const rate = envelope_rate(op, op.eg_phase, ks);
    if (rate == INSTANT_RATE) {
        op.level = 0;
        op.eg_phase = after_attack(op);
        return;
    }
    uint32_t const shift = envelope_shift(rate);
    if ((eg_counter & ((1u << shift) - 1)) != 0)
        return;
    uint32_t const row = rate < 2 ? 18 : rate < 48 ? (rate & 3) : std::min<uint32_t>(rate, 60) - 44;
    uint32_t increment = EG_INC[row][(eg_counter >> shift) & 7];

    if (op.eg_phase == EgPhase::Attack) {
        if (increment == 0)
            return;
        // The attack curve closes an exponential fraction of the remaining distance.
        int32_t const level = op.level;
        int32_t const next = level + (((-level - 1) * static_cast<int32_t>(increment)) >> 4);
        if (next <= 0) {
            op.level = 0;
            op.eg_phase = after_attack(op);
        } else {
            op.level = static_cast<uint16_t>(next);
        }
        return;
    }
    // SSG-EG runs the decay four times as fast and stops it at half level.
    if ((op.ssg_eg & 8) && op.eg_phase != EgPhase::Release)
        increment = op.level < 512 ? increment * 4 : 0;
    op.level = static_cast<uint16_t>(std::min<uint32_t>(op.level + increment, 1023));
    if (op.eg_phase == EgPhase::Decay) {
        uint32_t const sl = (op.d1l_rr >> 4) == 15 ? 992 : (op.d1l_rr >> 4) * 32u;
        if (op.level >= sl)
            op.eg_phase = EgPhase::Sustain;
    }
}

void step_ssg(FmOperator& op, uint32_t& phase, uint32_t ks)
{
    if (!(op.ssg_eg & 8) || op.level < 512 || op.eg_phase == EgPhase::Release)
        return;
    bool const attacking = op.eg_phase == EgPhase::Attack;
    if (op.ssg_eg & 1) {
        if (op.ssg_eg & 2)
            op.ssg_inverted = true;
        if (!attacking && (((op.ssg_eg >> 2) & 1) != 0) == op.ssg_inverted)
            op.level = 1023;
        return;
    }
    if (op.ssg_eg & 2)
        op.ssg_inverted = !op.ssg_inverted;
    else
        phase = 0;
    if (attacking)
        return;
    if (instant_attack(op, ks)) {
        op.level = 0;
        op.eg_phase = after_attack(op);
    } else {
        op.eg_phase = EgPhase::Attack;
    }
}

} // namespace

uint32_t fm_key_code(uint16_t freq_word)
{
    uint32_t const block = (freq_word >> 11) & 7;
    return block << 2 | KEY_NOTE[(freq_word >> 7) & 15];
}

void ym2612_key_on(std::array<FmOperator, 4>& operators, uint16_t freq_word, std::array<uint16_t, 4> const& fm3_offsets)
{
    for (size_t i = 0; i < 4; ++i) {
        FmOperator& op = operators[i];
        uint16_t const f = static_cast<uint16_t>(freq_word + fm3_offsets[FM3_SLOT[i]]);
        op.phase = 0;
        op.ssg_inverted = false;
        op.eg_phase = EgPhase::Attack;
        if (instant_attack(op, key_scale(op, fm_key_code(f)))) {
            op.level = 0;
            op.eg_phase = after_attack(op);
        }
    }
}

void ym2612_key_off(SoundChannel& channel)
{
    channel.keyed = false;
    for (FmOperator& op : channel.operators) {
        if (op.eg_phase == EgPhase::Release)
            continue;
        if (ssg_output_inverted(op))
            op.level = static_cast<uint16_t>((512 - op.level) & 1023);
        op.ssg_inverted = false;
        op.eg_phase = EgPhase::Release;
    }
}

namespace {

// A channel whose operators have all released to silence outputs 0 until the
// next key-on, which restarts every phase; nothing it would compute shows.
bool fully_released(std::array<FmOperator, 4> const& operators, int32_t h1, int32_t h2)
{
    for (FmOperator const& op : operators)
        if (op.eg_phase != EgPhase::Release || op.level < 1023)
            return false;
    return h1 == 0 && h2 == 0;
}

bool fully_released(SoundChannel const& channel)
{
    return fully_released(channel.operators, channel.feedback_history[0], channel.feedback_history[1]);
}

} // namespace

namespace {

// The four operators' values side by side, one lane each.
using Lanes = uint32_t __attribute__((vector_size(16)));

// ATT followed by silence: an attenuation of 1023 or more (up to 1023 + 8 * 127
// + 126) outputs nothing, and a sine value times 0 converts to exactly 0.
std::array<double, 2176> const& attenuation_or_silence()
{
    static std::array<double, 2176> const table = [] {
        std::array<double, 2176> t {};
        std::copy_n(fm_tables().att.begin(), 1023, t.begin());
        return t;
    }();
    return table;
}

// What a channel's operators hold for a whole block, and their running state:
// total levels (with the channel volume on carriers), whether the LFO's
// amplitude reaches them, phase steps while the LFO's phase stays, phases and
// envelope outputs.
struct FmBlock {
    Lanes tl8;
    Lanes am_mask;
    Lanes step;
    Lanes phase;
    Lanes envelope;
    std::array<uint32_t, 4> key_scale;
    // envelope_mask by operator and envelope phase.
    std::array<std::array<uint16_t, 5>, 4> eg_mask;
    std::array<bool, 4> ssg;
    double const* sine;
    double const* att;
};

// The phase step changes only with these inputs; most samples reuse it.
void update_step(FmOperator& op, size_t i, uint16_t freq_word, std::array<uint16_t, 4> const& fm3_offsets, uint64_t pm_key, double ratio)
{
    uint16_t const f = static_cast<uint16_t>(fm3_offsets[FM3_SLOT[i]] + freq_word);
    uint64_t const key = pm_key | uint64_t { f } << 16 | uint64_t { op.dt_mul } << 32 | uint64_t { op.ks_ar } << 40;
    if (op.step_key == key)
        return;
    uint32_t const block = (f >> 11) & 7;
    uint32_t const kc = block << 2 | KEY_NOTE[(f >> 7) & 15];
    uint32_t fnum = f & 0x7FF;
    if (ratio != 1.0) {
        // Rounds half away from zero (the product is never negative).
        double const scaled = fnum * ratio + 0.5;
        fnum = scaled >= 4095.0 ? 4095 : scaled >= 1.0 ? static_cast<uint32_t>(scaled) : 0;
    }
    int32_t detune = DT[(op.dt_mul >> 4) & 3][kc];
    if (op.dt_mul & 0x40)
        detune = -detune;
    uint32_t const increment = (((fnum << block) >> 1) + static_cast<uint32_t>(detune)) & 0x1FFFF;
    uint32_t const multiple = op.dt_mul & 15;
    op.step = multiple == 0 ? increment >> 1 : increment * multiple;
    op.step_key = key;
}

// Which operators of an algorithm are carriers (their outputs are summed).
constexpr std::array<uint8_t, 8> CARRIERS = { 0b1000, 0b1000, 0b1000, 0b1000, 0b1010, 0b1110, 0b1110, 0b1111 };

// One chip sample of the channel: the envelopes and phases of all four
// operators move together, then the algorithm chains their outputs, each
// operator's modulation input being half the sum of the outputs feeding it and
// the carriers' outputs summed. The envelope steps only on EG ticks and SSG-EG
// is rare: both are settled at compile time.
template <int ALGORITHM, bool EG_TICK, bool SSG>
[[gnu::always_inline]] inline int32_t algorithm_sample(
    std::array<FmOperator, 4>& ops, FmBlock& b, ChipTick const& tick, uint32_t am_ch, int32_t fb, int32_t& o0)
{
    if constexpr (EG_TICK || SSG) {
        // Built whole from registers: lane stores read back as one vector would stall.
        std::array<uint32_t, 4> envelopes;
        for (size_t i = 0; i < 4; ++i) {
            FmOperator& op = ops[i];
            if constexpr (EG_TICK) {
                if ((tick.eg_counter & b.eg_mask[i][static_cast<size_t>(op.eg_phase)]) == 0)
                    step_envelope(op, b.key_scale[i], tick.eg_counter);
            }
            uint32_t envelope = op.level;
            if constexpr (SSG) {
                if (b.ssg[i]) {
                    uint32_t phase = b.phase[i];
                    step_ssg(op, phase, b.key_scale[i]);
                    b.phase[i] = phase;
                    envelope = ssg_output_inverted(op) ? ((512 - op.level) & 1023) : op.level;
                }
            }
            envelopes[i] = envelope;
        }
        b.envelope = Lanes { envelopes[0], envelopes[1], envelopes[2], envelopes[3] };
    }
    Lanes const att = b.envelope + b.tl8 + (Lanes { am_ch, am_ch, am_ch, am_ch } & b.am_mask);
    Lanes const index = b.phase >> 10;
    b.phase = (b.phase + b.step) & 0xFFFFF;
    auto out = [&](int i, int32_t modulation) {
        return static_cast<int32_t>(b.sine[(index[i] + static_cast<uint32_t>(modulation)) & 1023] * b.att[att[i]] * 8191.0);
    };

    o0 = out(0, fb);
    if constexpr (ALGORITHM == 0) {
        int32_t const o1 = out(1, o0 >> 1);
        int32_t const o2 = out(2, o1 >> 1);
        return out(3, o2 >> 1);
    } else if constexpr (ALGORITHM == 1) {
        int32_t const o1 = out(1, 0);
        int32_t const o2 = out(2, (o0 + o1) >> 1);
        return out(3, o2 >> 1);
    } else if constexpr (ALGORITHM == 2) {
        int32_t const o1 = out(1, 0);
        int32_t const o2 = out(2, o1 >> 1);
        return out(3, (o0 + o2) >> 1);
    } else if constexpr (ALGORITHM == 3) {
        int32_t const o1 = out(1, o0 >> 1);
        int32_t const o2 = out(2, 0);
        return out(3, (o1 + o2) >> 1);
    } else if constexpr (ALGORITHM == 4) {
        int32_t const o1 = out(1, o0 >> 1);
        int32_t const o2 = out(2, 0);
        return o1 + out(3, o2 >> 1);
    } else if constexpr (ALGORITHM == 5) {
        int32_t const o1 = out(1, o0 >> 1);
        int32_t const o2 = out(2, o0 >> 1);
        return o1 + o2 + out(3, o0 >> 1);
    } else if constexpr (ALGORITHM == 6) {
        int32_t const o1 = out(1, o0 >> 1);
        int32_t const o2 = out(2, 0);
        return o1 + o2 + out(3, 0);
    } else {
        int32_t const o1 = out(1, 0);
        int32_t const o2 = out(2, 0);
        return o0 + o1 + o2 + out(3, 0);
    }
}

// One FM channel through a block. Nothing a track can change moves within a
// block, so the algorithm, levels and (without PM sensitivity) the phase steps
// are settled once for all its samples.
class FmRun {
public:
    // False when the channel is silent throughout (nothing to run).
    bool start(SoundChannel& channel, std::span<ChipTick const> ticks, double* out);
    template <bool EG_TICK>
    void sample(ChipTick const& tick, size_t n);
    void finish(size_t count);

private:
    void update_steps(int pm_index);
    template <bool EG_TICK>
    int32_t algorithm_sum(ChipTick const& tick, uint32_t am_ch, int32_t fb, int32_t& o0);

    SoundChannel* m_channel = nullptr;
    double* m_out = nullptr;
    FmBlock m_block {};
    uint8_t m_pms = 0;
    uint8_t m_am_shift = 0;
    uint8_t m_feedback = 0;
    // The algorithm, plus 8 with SSG-EG on an operator.
    uint8_t m_kind = 0;
    int m_steps_for = 0;
    int32_t m_h1 = 0;
    int32_t m_h2 = 0;
    // Where a channel released to silence stops; it outputs 0 from there.
    std::optional<size_t> m_end;
};

bool FmRun::start(SoundChannel& channel, std::span<ChipTick const> ticks, double* out)
{
    if (ticks.empty() || fully_released(channel))
        return false;
    m_channel = &channel;
    m_out = out;
    m_end.reset();
    FmTables const& tables = fm_tables();
    auto const& ops = channel.operators;
    uint8_t const algorithm = channel.algorithm & 7;
    bool const ssg = std::any_of(ops.begin(), ops.end(), [](FmOperator const& op) { return op.ssg_eg & 8; });
    m_kind = static_cast<uint8_t>(algorithm + (ssg ? 8 : 0));
    m_pms = channel.ams_pms & 7;
    m_am_shift = AM_SHIFT[(channel.ams_pms >> 4) & 3];
    m_feedback = channel.feedback & 7;
    FmBlock& b = m_block;
    b.sine = tables.sine.data();
    b.att = attenuation_or_silence().data();
    for (size_t i = 0; i < 4; ++i) {
        FmOperator const& op = ops[i];
        uint32_t tl = op.tl & 127;
        if ((CARRIERS[algorithm] >> i) & 1)
            tl = std::min<uint32_t>(tl + channel.volume, 127); // at most 127 + 255: the 255 cap never binds
        uint16_t const f = static_cast<uint16_t>(channel.fm3_offsets[FM3_SLOT[i]] + channel.freq_word);
        uint32_t const ks = key_scale(op, fm_key_code(f));
        b.tl8[i] = 8 * tl;
        b.am_mask[i] = (op.am_d1r & 0x80) ? ~0u : 0u;
        b.phase[i] = op.phase;
        b.envelope[i] = op.level;
        b.key_scale[i] = ks;
        b.ssg[i] = (op.ssg_eg & 8) != 0;
        for (EgPhase eg : { EgPhase::Attack, EgPhase::Decay, EgPhase::Sustain, EgPhase::Release })
            b.eg_mask[i][static_cast<size_t>(eg)] = envelope_mask(op, eg, ks);
    }
    m_steps_for = std::clamp<int>(ticks[0].pm, -7, 7) + 7;
    update_steps(m_steps_for);
    m_h1 = channel.feedback_history[0];
    m_h2 = channel.feedback_history[1];
    return true;
}

void FmRun::update_steps(int pm_index)
{
    // Without PM sensitivity the LFO's phase does not change the pitch. Bit 63 marks a key as computed.
    uint64_t const pm_key = uint64_t { 1 } << 63 | (m_pms != 0 ? static_cast<uint64_t>(pm_index) : 7) << 8 | m_pms;
    double const ratio = fm_tables().pm_ratio[m_pms][pm_index];
    for (size_t i = 0; i < 4; ++i) {
        FmOperator& op = m_channel->operators[i];
        update_step(op, i, m_channel->freq_word, m_channel->fm3_offsets, pm_key, ratio);
        m_block.step[i] = op.step;
    }
}

template <bool EG_TICK>
[[gnu::always_inline]] inline int32_t FmRun::algorithm_sum(ChipTick const& tick, uint32_t am_ch, int32_t fb, int32_t& o0)
{
    auto& ops = m_channel->operators;
    FmBlock& b = m_block;
    switch (m_kind) {
    case 0: return algorithm_sample<0, EG_TICK, false>(ops, b, tick, am_ch, fb, o0);
    case 1: return algorithm_sample<1, EG_TICK, false>(ops, b, tick, am_ch, fb, o0);
    case 2: return algorithm_sample<2, EG_TICK, false>(ops, b, tick, am_ch, fb, o0);
    case 3: return algorithm_sample<3, EG_TICK, false>(ops, b, tick, am_ch, fb, o0);
    case 4: return algorithm_sample<4, EG_TICK, false>(ops, b, tick, am_ch, fb, o0);
    case 5: return algorithm_sample<5, EG_TICK, false>(ops, b, tick, am_ch, fb, o0);
    case 6: return algorithm_sample<6, EG_TICK, false>(ops, b, tick, am_ch, fb, o0);
    case 7: return algorithm_sample<7, EG_TICK, false>(ops, b, tick, am_ch, fb, o0);
    case 8: return algorithm_sample<0, EG_TICK, true>(ops, b, tick, am_ch, fb, o0);
    case 9: return algorithm_sample<1, EG_TICK, true>(ops, b, tick, am_ch, fb, o0);
    case 10: return algorithm_sample<2, EG_TICK, true>(ops, b, tick, am_ch, fb, o0);
    case 11: return algorithm_sample<3, EG_TICK, true>(ops, b, tick, am_ch, fb, o0);
    case 12: return algorithm_sample<4, EG_TICK, true>(ops, b, tick, am_ch, fb, o0);
    case 13: return algorithm_sample<5, EG_TICK, true>(ops, b, tick, am_ch, fb, o0);
    case 14: return algorithm_sample<6, EG_TICK, true>(ops, b, tick, am_ch, fb, o0);
    default: return algorithm_sample<7, EG_TICK, true>(ops, b, tick, am_ch, fb, o0);
    }
}

template <bool EG_TICK>
[[gnu::always_inline]] inline void FmRun::sample(ChipTick const& tick, size_t n)
{
    if (m_end)
        return;
    if (m_h1 == 0 && m_h2 == 0 && fully_released(m_channel->operators, 0, 0)) {
        m_end = n;
        return;
    }
    if (m_pms != 0) {
        int const pm_index = std::clamp<int>(tick.pm, -7, 7) + 7;
        if (pm_index != m_steps_for) {
            update_steps(pm_index);
            m_steps_for = pm_index;
        }
    }
    uint32_t const am_ch = uint32_t { tick.am } >> m_am_shift;
    int32_t const fb = m_feedback != 0 ? (m_h1 + m_h2) >> (10 - m_feedback) : 0;
    int32_t o0 = 0;
    int32_t const sum = algorithm_sum<EG_TICK>(tick, am_ch, fb, o0);
    m_h2 = m_h1;
    m_h1 = o0;
    // The chip's channel output is 14-bit.
    m_out[n] = std::clamp(sum, -8192, 8191) / 8192.0 * 0.22;
}

void FmRun::finish(size_t count)
{
    for (size_t i = 0; i < 4; ++i)
        m_channel->operators[i].phase = m_block.phase[i];
    m_channel->feedback_history = { m_h1, m_h2 };
    size_t const end = m_end.value_or(count);
    std::fill(m_out + end, m_out + count, 0.0);
}

} // namespace

size_t render_fm_blocks(std::span<FmVoice const> voices, std::span<ChipTick const> ticks)
{
    // Channels run sample by sample side by side: each one's feedback waits on its
    // previous sample, and the waits of several overlap.
    std::array<FmRun, MAX_FM_TOGETHER> runs;
    std::span<FmVoice const> const rendered = voices.first(std::min(voices.size(), MAX_FM_TOGETHER));
    size_t count = 0;
    for (FmVoice const& voice : rendered) {
        *voice.audible = runs[count].start(*voice.channel, ticks, voice.out);
        if (*voice.audible)
            ++count;
    }
    std::span<FmRun> const active(runs.data(), count);
    for (size_t n = 0; n < ticks.size(); ++n) {
        ChipTick const& tick = ticks[n];
        if (tick.eg_tick) {
            for (FmRun& run : active)
                run.sample<true>(tick, n);
        } else {
            for (FmRun& run : active)
                run.sample<false>(tick, n);
        }
    }
    for (FmRun& run : active)
        run.finish(ticks.size());
    return rendered.size();
}

bool render_fm_block(SoundChannel& channel, std::span<ChipTick const> ticks, double* out)
{
    bool audible = false;
    FmVoice const voice { &channel, out, &audible };
    render_fm_blocks({ &voice, 1 }, ticks);
    return audible;
}

StereoValue render_fm(SoundChannel& channel, ChipTick const& tick)
{
    double sample = 0.0;
    if (!render_fm_block(channel, { &tick, 1 }, &sample))
        return {};
    return { (channel.pan & 0x80) ? sample : 0.0, (channel.pan & 0x40) ? sample : 0.0 };
}

bool render_voice_block(SoundChannel& channel, std::span<ChipTick const> ticks, double* out)
{
    switch (channel.kind) {
    case ChannelKind::Dac: return render_dac_block(channel, ticks.size(), out);
    case ChannelKind::Psg: return render_psg_block(channel, ticks.size(), out);
    case ChannelKind::Fm: break;
    }
    return render_fm_block(channel, ticks, out);
}

StereoValue render_channel(SoundChannel& channel, ChipTick const& tick)
{
    switch (channel.kind) {
    case ChannelKind::Dac: return render_dac(channel);
    case ChannelKind::Psg: return render_psg(channel);
    case ChannelKind::Fm: break;
    }
    return render_fm(channel, tick);
}

} // namespace quillon::sound
