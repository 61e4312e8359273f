#include "sound/ym2612.h"

#include "sound/dac.h"
#include "sound/fm_tables.h"
#include "sound/psg.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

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
    { 0, 1, 0, 1, 0, 1, 0, 1 }, { 0, 1, 0, 1, 1, 1, 0, 1 }, { 0, 1, 1, 1, 0, 1, 1, 1 },
    { 0, 1, 1, 1, 1, 1, 1, 1 }, { 1, 1, 1, 1, 1, 1, 1, 1 }, { 1, 1, 1, 2, 1, 1, 1, 2 },
    { 1, 2, 1, 2, 1, 2, 1, 2 }, { 1, 2, 2, 2, 1, 2, 2, 2 }, { 2, 2, 2, 2, 2, 2, 2, 2 },
    { 2, 2, 2, 4, 2, 2, 2, 4 }, { 2, 4, 2, 4, 2, 4, 2, 4 }, { 2, 4, 4, 4, 2, 4, 4, 4 },
    { 4, 4, 4, 4, 4, 4, 4, 4 }, { 4, 4, 4, 8, 4, 4, 4, 8 }, { 4, 8, 4, 8, 4, 8, 4, 8 },
    { 4, 8, 8, 8, 4, 8, 8, 8 }, { 8, 8, 8, 8, 8, 8, 8, 8 }, { 16, 16, 16, 16, 16, 16, 16, 16 },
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

// Every operator released to silence: only a key-on, which restarts every
// phase, brings the channel back.
bool all_released(std::array<FmOperator, 4> const& operators)
{
    return std::all_of(operators.begin(), operators.end(),
                       [](FmOperator const& op) { return op.eg_phase == EgPhase::Release && op.level >= 1023; });
}

// Such a channel, once its feedback has died away, outputs 0 until then; nothing it would compute shows.
bool fully_released(SoundChannel const& channel)
{
    return all_released(channel.operators) && channel.feedback_history[0] == 0 && channel.feedback_history[1] == 0;
}

// Runs f(std::integral_constant<size_t, i>) for the operators i = 0..3 in
// order, unrolled, so that per-operator values stay in registers.
template <typename F>
[[gnu::always_inline]] inline void each_operator(F&& f)
{
    f(std::integral_constant<size_t, 0> {});
    f(std::integral_constant<size_t, 1> {});
    f(std::integral_constant<size_t, 2> {});
    f(std::integral_constant<size_t, 3> {});
}

// The phase step changes only with these inputs; most samples reuse it.
void update_step(FmOperator& op, size_t i, uint16_t freq_word, std::array<uint16_t, 4> const& fm3_offsets,
                 uint64_t pm_key, double ratio)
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

// The algorithm chains the operators' outputs, `out(i, modulation)`: each
// operator's modulation input is half the sum of the outputs feeding it (the
// feedback for operator 0), and the carriers' outputs are summed.
template <int ALGORITHM, typename Out>
[[gnu::always_inline]] inline int32_t algorithm_sum(Out const& out, int32_t feedback, int32_t& o0)
{
    o0 = out(0, feedback);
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
        return out(1, o0 >> 1) + out(2, o0 >> 1) + out(3, o0 >> 1);
    } else if constexpr (ALGORITHM == 6) {
        return out(1, o0 >> 1) + out(2, 0) + out(3, 0);
    } else {
        return o0 + out(1, 0) + out(2, 0) + out(3, 0);
    }
}

// One FM channel through a block, one sample after another with the channel's
// running values in registers. Nothing a track can change moves within a block,
// so the algorithm, levels and (without PM sensitivity) the phase steps are
// settled once for all its samples.
class FmRun {
public:
    // False when the channel is silent throughout (nothing to run).
    bool start(SoundChannel& channel, std::span<ChipTick const> ticks, double* out);
    void run(std::span<ChipTick const> ticks);

private:
    // The envelope steps only on EG ticks and SSG-EG is rare: the algorithm and
    // SSG-EG are settled at compile time.
    template <int ALGORITHM, bool SSG>
    void run_as(std::span<ChipTick const> ticks);
    template <bool SSG>
    bool step_envelopes(ChipTick const& tick, std::array<uint32_t, 4>& phase, std::array<uint32_t, 4>& envelope);
    void update_steps(int pm_index);

    SoundChannel* m_channel = nullptr;
    double* m_out = nullptr;
    int16_t const* m_wave = nullptr;
    // Total levels (with the channel volume on carriers) and whether the LFO's amplitude reaches them.
    std::array<uint32_t, 4> m_tl8 {};
    std::array<uint32_t, 4> m_am_mask {};
    // Phase steps while the LFO's phase stays, in the top 20 bits (see run_as).
    std::array<uint32_t, 4> m_step {};
    std::array<uint32_t, 4> m_key_scale {};
    // envelope_mask by operator and envelope phase.
    std::array<std::array<uint16_t, 5>, 4> m_eg_mask {};
    std::array<bool, 4> m_ssg {};
    uint8_t m_pms = 0;
    uint8_t m_am_shift = 0;
    uint8_t m_feedback = 0;
    // The algorithm, plus 8 with SSG-EG on an operator.
    uint8_t m_kind = 0;
    int m_steps_for = 0;
};

bool FmRun::start(SoundChannel& channel, std::span<ChipTick const> ticks, double* out)
{
    if (ticks.empty() || fully_released(channel))
        return false;
    m_channel = &channel;
    m_out = out;
    m_wave = fm_wave_table().data();
    auto const& ops = channel.operators;
    uint8_t const algorithm = channel.algorithm & 7;
    bool const ssg = std::any_of(ops.begin(), ops.end(), [](FmOperator const& op) { return op.ssg_eg & 8; });
    m_kind = static_cast<uint8_t>(algorithm + (ssg ? 8 : 0));
    m_pms = channel.ams_pms & 7;
    m_am_shift = AM_SHIFT[(channel.ams_pms >> 4) & 3];
    m_feedback = channel.feedback & 7;
    for (size_t i = 0; i < 4; ++i) {
        FmOperator const& op = ops[i];
        uint32_t tl = op.tl & 127;
        if ((CARRIERS[algorithm] >> i) & 1)
            tl = std::min<uint32_t>(tl + channel.volume, 127); // at most 127 + 255: the 255 cap never binds
        uint16_t const f = static_cast<uint16_t>(channel.fm3_offsets[FM3_SLOT[i]] + channel.freq_word);
        uint32_t const ks = key_scale(op, fm_key_code(f));
        m_tl8[i] = 8 * tl;
        m_am_mask[i] = (op.am_d1r & 0x80) ? ~0u : 0u;
        m_key_scale[i] = ks;
        m_ssg[i] = (op.ssg_eg & 8) != 0;
        for (EgPhase eg : { EgPhase::Attack, EgPhase::Decay, EgPhase::Sustain, EgPhase::Release })
            m_eg_mask[i][static_cast<size_t>(eg)] = envelope_mask(op, eg, ks);
    }
    m_steps_for = std::clamp<int>(ticks[0].pm, -7, 7) + 7;
    update_steps(m_steps_for);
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
        m_step[i] = op.step << 12;
    }
}

// The envelopes' step of one sample (and SSG-EG's, which may restart a phase);
// false when no envelope output can have moved.
template <bool SSG>
[[gnu::always_inline]] inline bool FmRun::step_envelopes(ChipTick const& tick, std::array<uint32_t, 4>& phase,
                                                         std::array<uint32_t, 4>& envelope)
{
    bool moved = false;
    each_operator([&](auto i) {
        FmOperator& op = m_channel->operators[i];
        if (tick.eg_tick && (tick.eg_counter & m_eg_mask[i][static_cast<size_t>(op.eg_phase)]) == 0) {
            step_envelope(op, m_key_scale[i], tick.eg_counter);
            moved = true;
        }
        uint32_t output = op.level;
        if constexpr (SSG) {
            if (m_ssg[i]) {
                uint32_t p = phase[i] >> 12;
                step_ssg(op, p, m_key_scale[i]);
                phase[i] = p << 12;
                output = ssg_output_inverted(op) ? ((512 - op.level) & 1023) : op.level;
                moved = true;
            }
        }
        envelope[i] = output;
    });
    return moved;
}

// Each sample: the envelopes and phases of all four operators move together,
// and the algorithm chains their outputs.
template <int ALGORITHM, bool SSG>
void FmRun::run_as(std::span<ChipTick const> ticks)
{
    auto& ops = m_channel->operators;
    int16_t const* const wave = m_wave;
    // The 20-bit phases are held in the top bits, where they wrap by themselves.
    std::array<uint32_t, 4> phase {}, envelope {}, row {};
    each_operator([&](auto i) {
        phase[i] = ops[i].phase << 12;
        envelope[i] = ops[i].level;
    });
    int32_t h1 = m_channel->feedback_history[0];
    int32_t h2 = m_channel->feedback_history[1];
    // Levels change only when the envelopes step; rows are redone then and when the LFO's amplitude moves.
    bool released = all_released(ops);
    bool rows_stale = true;
    uint32_t am_ch = 0;
    size_t n = 0;
    for (; n < ticks.size(); ++n) {
        // A channel released to silence outputs 0 from here on.
        if (released && h1 == 0 && h2 == 0) [[unlikely]]
            break;
        ChipTick const& tick = ticks[n];
        if (m_pms != 0) {
            int const pm_index = std::clamp<int>(tick.pm, -7, 7) + 7;
            if (pm_index != m_steps_for) {
                update_steps(pm_index);
                m_steps_for = pm_index;
            }
        }
        if ((tick.eg_tick || SSG) && step_envelopes<SSG>(tick, phase, envelope)) {
            // Within a block nothing leaves silence again.
            released = released || all_released(ops);
            rows_stale = true;
        }
        uint32_t const am = uint32_t { tick.am } >> m_am_shift;
        if (rows_stale || am != am_ch) {
            am_ch = am;
            rows_stale = false;
            each_operator(
                [&](auto i) { row[i] = std::min(envelope[i] + m_tl8[i] + (am & m_am_mask[i]), ATT_SILENT) << 10; });
        }
        auto out = [&](size_t i, int32_t modulation) {
            return int32_t { wave[row[i] + (((phase[i] >> 22) + static_cast<uint32_t>(modulation)) & 1023)] };
        };
        int32_t o0 = 0;
        int32_t const sum = algorithm_sum<ALGORITHM>(out, m_feedback != 0 ? (h1 + h2) >> (10 - m_feedback) : 0, o0);
        each_operator([&](auto i) { phase[i] += m_step[i]; });
        h2 = h1;
        h1 = o0;
        // The chip's channel output is 14-bit; scaled by 1 / 8192 and 0.22 in one product, which rounds
        // alike since a power-of-two factor is exact.
        m_out[n] = std::clamp(sum, -8192, 8191) * (0.22 / 8192.0);
    }
    each_operator([&](auto i) { ops[i].phase = phase[i] >> 12; });
    m_channel->feedback_history = { h1, h2 };
    std::fill(m_out + n, m_out + ticks.size(), 0.0);
}

void FmRun::run(std::span<ChipTick const> ticks)
{
    switch (m_kind) {
    case 0: return run_as<0, false>(ticks);
    case 1: return run_as<1, false>(ticks);
    case 2: return run_as<2, false>(ticks);
    case 3: return run_as<3, false>(ticks);
    case 4: return run_as<4, false>(ticks);
    case 5: return run_as<5, false>(ticks);
    case 6: return run_as<6, false>(ticks);
    case 7: return run_as<7, false>(ticks);
    case 8: return run_as<0, true>(ticks);
    case 9: return run_as<1, true>(ticks);
    case 10: return run_as<2, true>(ticks);
    case 11: return run_as<3, true>(ticks);
    case 12: return run_as<4, true>(ticks);
    case 13: return run_as<5, true>(ticks);
    case 14: return run_as<6, true>(ticks);
    default: return run_as<7, true>(ticks);
    }
}

} // namespace

bool render_fm_block(SoundChannel& channel, std::span<ChipTick const> ticks, double* out)
{
    FmRun run;
    if (!run.start(channel, ticks, out))
        return false;
    run.run(ticks);
    return true;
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
