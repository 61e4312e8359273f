/*
 * Runs the attract demo. `create` reads a start record and a tape from the cartridge image, loads
 * that stage into a game and wraps both in a Demo mode. Each `update` then plays one tape step as
 * held buttons, with new presses taken against the previous tick's buttons, until Start, a death,
 * the stage's end or the tick limit begins a fade. When the fade ends, it asks the builders for
 * the start-up logo scene. The builders are held weakly: once they are gone, the demo keeps
 * returning no transition.
 */
#include "demo/demo.h"

#include "input/input.h"
#include "rom/reader.h"

#include <fmt/format.h>

#include <algorithm>

namespace quillon::demo {

namespace {

using input::Button;
using input::button_bit;

// Reads past the image's end give 0, so a tape that runs off the image plays an empty pad with a
// zero count instead of failing.
std::uint8_t byte_or_zero(rom::RomBytes rom, std::uint64_t position)
{
    return position < rom.size() ? rom[position] : 0;
}

} // namespace

void Tape::advance(rom::RomBytes rom)
{
    // With a count of 3, the pair stays for the updates that leave 2, 1 and 0; the update that
    // reaches -1 loads the next pair, whose buttons play on that same update.
    if (--count >= 0)
        return;
    buttons = byte_or_zero(rom, position);
    count = byte_or_zero(rom, position + 1);
    position += 2;
}

Result<Tape> read_demo_tape(rom::RomBytes rom, unsigned k)
{
    // The long at TAPE_TABLE points at a table of long addresses; entry k sits 4k bytes in.
    std::uint64_t const base = TRY(rom::read_long(rom, TAPE_TABLE));
    std::uint64_t const address = TRY(rom::read_long(rom, base + 4u * k));
    // Only the first pair must lie whole in the image; later pairs past its end read as zeros.
    if (address + 2 > rom.size())
        return fail(fmt::format("demo tape ${:05X} outside ROM", address));
    return Tape { address + 2, static_cast<std::int16_t>(rom[address + 1]), rom[address] };
}

std::uint16_t pad_to_buttons(std::uint8_t pad)
{
    // Entries follow pad bits from bit 0, so pad 0x11 gives Up and B; bit 7 has no entry and never
    // reaches the game.
    static constexpr Button ORDER[]
        = { Button::Up, Button::Down, Button::Left, Button::Right, Button::B, Button::C, Button::A };
    std::uint16_t buttons = 0;
    for (unsigned bit = 0; bit < std::size(ORDER); ++bit)
        if (pad >> bit & 1)
            buttons |= button_bit(ORDER[bit]);
    return buttons;
}

Result<std::unique_ptr<Demo>> Demo::create(modes::SceneContext context,
                                           std::shared_ptr<modes::SceneBuilders const> builders)
{
    if (!context.rom)
        return fail("no cartridge image");
    rom::RomBytes const rom = *context.rom;
    // Only the low bit chooses, so successive counters alternate between the two records and
    // tapes.
    unsigned const k = context.demo_counter & 1u;
    std::uint64_t const record = START_TABLE + 4u * k;
    // The record's first three bytes are read.
    if (rom.size() < record + 3)
        return fail("Demo_StartTable outside ROM");
    // The record stores round and substage less one.
    stage::StageId const stage { static_cast<std::uint8_t>(rom[record] + 1),
                                 static_cast<std::uint8_t>(rom[record + 1] + 1), rom[record + 2] };
    game::Game game = TRY(game::Game::load_stage(context.rom, stage));
    game.set_top_score(context.top_score);
    game.set_demo_counter(context.demo_counter);
    game.set_effects(context.effects);
    game.start_run(context.options);
    game.set_shurikens(DEMO_SHURIKENS);
    // A missing byte chooses 0, and any choice above 3 becomes 3.
    game.choose_ninjutsu(std::min<std::uint8_t>(byte_or_zero(rom, NINJUTSU_CHOICE), 3));
    game.start_fade_in();
    Tape tape = TRY(read_demo_tape(rom, k));
    return std::unique_ptr<Demo>(new Demo(std::move(context), std::move(builders), std::move(game), tape));
}

Demo::Demo(modes::SceneContext context, std::shared_ptr<modes::SceneBuilders const> builders, game::Game game,
           Tape tape)
    : m_context(std::move(context))
    , m_builders(builders)
    , m_session(std::move(game))
    , m_tape(tape)
{
}

void Demo::fade_out()
{
    m_state = FADING;
    m_fade = render::Fade::out(0);
    // The context keeps the higher top score, so the scene it hands over to carries it on.
    m_context.top_score = std::max(m_context.top_score, m_session.game().session().top_score);
}

std::optional<modes::Transition> Demo::update(std::uint16_t, std::uint16_t pressed)
{
    game::Game& game = m_session.game();
    // While fading, input is ignored and the game is not ticked.
    if (m_state == FADING) {
        m_fade = m_fade.advance();
        if (!m_fade.finished())
            return std::nullopt;
        auto const builders = m_builders.lock();
        if (!builders)
            return std::nullopt;
        return modes::make_scene(*builders, m_context, static_cast<std::uint8_t>(modes::SceneRequest::StartupLogo));
    }
    if (pressed & button_bit(Button::Start)) {
        fade_out();
        return std::nullopt;
    }
    // The tape is not advanced until the game's fade-in stops, so its first pair plays on the
    // first playing tick.
    if (m_state == WAITING) {
        game.tick(0, 0);
        if (!game.presentation().fade_in.running())
            m_state = PLAYING;
        return std::nullopt;
    }
    ++m_ticks;
    m_tape.advance(*m_context.rom);
    std::uint16_t const held = pad_to_buttons(m_tape.buttons);
    // Previous Right with held Right and B gives B alone.
    std::uint16_t const new_presses = static_cast<std::uint16_t>(held & ~m_previous);
    m_previous = held;
    game.tick(held, new_presses);
    if (m_ticks >= PLAYBACK_TICKS || (game.requests() & (game::REQUEST_DIED | game::REQUEST_STAGE_FINISHED)))
        fade_out();
    return std::nullopt;
}

void Demo::draw(render::Frame& frame)
{
    m_session.game().draw(frame);
    frame.fade(m_fade);
}

void add_attract_demo(std::shared_ptr<modes::SceneBuilders> const& builders)
{
    // A shared pointer captured here would keep alive the very object that stores this lambda.
    std::weak_ptr<modes::SceneBuilders const> const self = builders;
    builders->attract_demo = [self](modes::SceneContext context) -> Result<modes::ModePtr> {
        return modes::ModePtr { TRY(Demo::create(std::move(context), self.lock())) };
    };
}

} // namespace quillon::demo
