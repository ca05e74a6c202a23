// The vocabulary every settings surface shares: the 24 pages in their
// wrapping order, one `Item` for every row a page can show (and for the
// actor-tool buttons, applied like rows), a page's `Row`, and `Menu`, the
// window's state between frames. The shell numbers items by their kind,
// so the kinds are fixed: they are the declaration order below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/effects/rumble.h"
#include "pc/campaign_saves/menu.h"

namespace morvek_pc::settings {
struct Settings;
}

namespace morvek_pc::settings::menu {

// The value is the page's position in the window's page list.
enum class Page : uint8_t {
    General,
    Graphics,
    Overlays,
    Camera,
    TeleportActor,
    Simulation,
    Lighting,
    VisualAssets,
    SkyLighting,
    ImageEffects,
    PlayerModel,
    PersistentEffects,
    TimeOfDay,
    Weather,
    Water,
    ModelRefinement,
    SecondaryMotion,
    Experiment,
    ContactEffects,
    Vibration,
    Movement,
    EnemyBehavior,
    Bleeding,
    Morvek2,
};

inline constexpr size_t kPageCount = 24;

inline constexpr std::array<Page, kPageCount> kPages = {
    Page::General,         Page::Graphics,         Page::Overlays,        Page::Camera,
    Page::TeleportActor,   Page::Simulation,       Page::Lighting,        Page::VisualAssets,
    Page::SkyLighting,     Page::ImageEffects,     Page::PlayerModel,     Page::PersistentEffects,
    Page::TimeOfDay,       Page::Weather,          Page::Water,           Page::ModelRefinement,
    Page::SecondaryMotion, Page::Experiment,       Page::ContactEffects,  Page::Vibration,
    Page::Movement,        Page::EnemyBehavior,    Page::Bleeding,        Page::Morvek2,
};

// Parallel to kPages.
inline constexpr std::array<std::string_view, kPageCount> kPageLabels = {
    "General", "Graphics", "Overlays", "Camera", "Teleport / actor", "Simulation", "Lighting", "Visual assets",
    "Sky lighting", "Image effects", "Player model", "Persistent effects", "Time of day", "Weather", "Water",
    "Model refinement", "Secondary motion", "Experiment", "Contact effects", "Vibration", "Movement",
    "Enemy behavior", "Bleeding", "Morvek 2",
};

constexpr std::string_view label(Page page) { return kPageLabels[static_cast<size_t>(page)]; }

// The page `n` places after `page` (before it for a negative n), wrapping
// around the 24 pages.
constexpr Page offset(Page page, int32_t n) {
    constexpr int64_t kCount = static_cast<int64_t>(kPageCount);
    const int64_t moved = (static_cast<int64_t>(page) + n) % kCount;
    return kPages[static_cast<size_t>(moved < 0 ? moved + kCount : moved)];
}

// The range of a numeric row: stored values from `minimum` to `maximum` in
// steps of `step`, shown multiplied by `scale`.
struct Slider {
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t step = 1;
    int32_t scale = 1;
    bool operator==(const Slider&) const = default;
};

// One row of some page, or an actor-tool button. Four kinds carry a payload
// (an inventory slot's item identifier, a rumble action, an axis 0 X, 1 Y,
// 2 Z); they compare equal only with the same payload, every other kind on
// its kind alone. Kinds are grouped by the subsystem that owns the row.
class Item {
public:
    enum class Kind : uint16_t {
        // Second-game tools
        JpMissionSelection,
        IntegrationDiagnostics,
        QuickLauncher,
        // Dismemberment
        OstravinDismemberment,
        SeveredHeadRestingPose,
        DrelwinExecutionScene,
        StealthKillHead,
        DiveAttackHead,
        OrdinaryKillForearm,
        RightArmPreference,
        PlayerDismemberment,
        PlayerDeathHead,
        PlayerDeathForearm,
        PlayerRightArmPreference,
        // Bleeding
        SeveredWoundBleeding,
        SeveredBloodStyle,
        SeveredWoundDuration,
        PlayerBleeding,
        BleedingChance,
        BleedingDuration,
        BloodLossPerSecond,
        BandagesPerMission,
        CarriedBandages,
        UseBandage,
        MedicineStopsBleeding,
        // Save states and rewind
        SavestateSlot,
        SaveState,
        LoadState,
        RewindHistory,
        RewindSpeed,
        Rewind,
        // Movement
        CameraRelativeControls,
        CircleAction,
        GuardControls,
        GuardDrawsWeapon,
        Walking,
        WalkRunThreshold,
        DrawSheathe,
        UnarmedWhileSheathed,
        UnarmedStyle,
        SheathedSpeed,
        SheathedDetection,
        SheathedDamage,
        SheathedOneHitDeath,
        StaySheathed,
        AimTowardCamera,
        MouseSensitivity,
        StickSensitivity,
        StickDeadzone,
        InvertCameraY,
        FollowDistance,
        RecenterBehindPlayer,
        // Randomizer
        Randomizer,
        // Experiment tools
        GodMode,
        NeverNoticed,
        ClickToTeleport,
        InventorySlot,  // payload: the item identifier
        GiveAllEquipment,
        ClearEquipment,
        ArmourProtection,
        // Secondary motion
        HairMotion,
        LooseCloth,
        EquipmentFlex,
        MotionStrength,
        SpringStiffness,
        Breeze,
        // Model refinement
        CharacterSurfaces,
        HighDetailHeroes,
        VegetationVolume,
        DetailedRope,
        // Contact effects
        ImpactSparks,
        ModernLightning,
        ModernGunfire,
        SparkAmount,
        WaterSplashes,
        FootstepScatter,
        FallingFoliage,
        FallingFoliageAmount,
        VariedTreeShapes,
        // Water
        ModernWater,
        ReflectiveWater,
        RippleStrength,
        WaterReflectionStrength,
        VisualFlow,
        Foam,
        WaterfallSpray,
        WaterfallCurves,
        // Weather
        Weather,
        Precipitation,
        WindStrength,
        WindCompass,
        WeatherDetail,
        ParticleDistance,
        SurfaceWetness,
        WetReflections,
        PuddleCoverage,
        PoolingSpeed,
        RainHaze,
        RainStreakVisibility,
        RoofDripAmount,
        SnowCover,
        SnowDriftSoftness,
        SnowFootprints,
        TracksOnExistingSnow,
        StormLightningStrength,
        VisibleStormBolts,
        StormLightningInterval,
        StormThunderVolume,
        ThunderSound,
        RainAmbienceVolume,
        BlizzardWindVolume,
        FreshSnowBurial,
        ClearFootprints,
        ClearWeather,
        RoofRunoff,
        // Time of day
        SunMoonCycle,
        StartTime,
        TimeLapse,
        SunStrength,
        MoonStrength,
        DayAmbient,
        NightAmbient,
        SunPathCompass,
        DaylightRelighting,
        // Persistent blood
        BloodSpurts,
        WoundDrips,
        DeathPool,
        GroundBloodSpots,
        RetainOriginalBlood,
        RetainedBloodFollowsSurfaces,
        StainWoundedModels,
        BloodOnWeapons,
        WeaponBloodMetalOnly,
        WeaponBloodCoverage,
        WetWeaponBloodFlow,
        MetalWeaponReflections,
        BloodRunsDownSurfaces,
        DeathPoolBeneathPlayer,
        BloodAmount,
        DeathPoolSize,
        WoundBleeding,
        WoundSpurtStrength,
        DeathGushStrength,
        DeathGushStyle,
        DeathGushDuration,
        RetainedStains,
        ClearBlood,
        // Player model
        PlayerBody,
        OverrideMoveset,
        MovesetSource,
        WeaponEquipment,
        PlayerVoice,
        UsePlayerMovement,
        DisableIdleTaunts,
        AlternatePlayerDeaths,
        ReloadModelFolder,
        // General options
        VisualPreset,  // also "Graphics preset"
        GameplayPreset,
        RetroComparison,
        SmoothModelMotion,
        CleanPhotoView,
        FpsCounter,
        PerformanceCharts,
        PauseOnDefocus,
        PauseInSettings,
        MusicWhilePaused,
        CircleConfirms,
        WaitAfterDeath,
        KeepWorldAfterDeath,
        ShopLighting,
        Fullscreen,
        VSync,
        GameplayHud,
        CustomMapTimer,
        MasterVolume,
        LocalBurningSound,
        BurningVolume,
        BurningHearingRange,
        ControllerVibration,
        VibrationIntensity,
        Rumble,  // payload: the rumble action
        RestoreDefaults,
        // Graphics
        BlackDistanceFog,
        FogDistance,
        DistantScenery,
        Textures,
        VertexShading,
        Exposure,
        TextureFiltering,
        CloseUpTextures,
        SurfaceDepth,
        DepthStrength,
        EdgeAntiAliasing,
        // Overlays
        Hitboxes,
        SoundTriggers,
        SightBounds,
        SightTargetStance,
        CollisionSurfaces,
        CollisionOnly,
        PatrolPaths,
        EventRegions,
        ActorLabels,
        XrayOverlays,
        PlayerTrail,
        // Camera
        FreeCamera,
        FlightSpeed,
        CameraFieldOfView,
        FocusPlayer,
        FocusSelectedActor,
        FollowSelectedActor,
        OverheadView,
        SaveCameraBookmark,
        RecallCameraBookmark,
        // Actor tools
        SelectedActor,
        ActorStateDisplay,  // also "Inspect selected actor"
        Teleport,           // payload: the axis
        CopyPlayerPosition,
        CopyCameraPosition,
        SnapToFloor,
        TeleportPlayer,
        PickTeleportDestination,
        PlaceNewActor,
        MoveSelectedHere,
        RemoveSelected,
        KillSelectedActor,
        ClickToKill,
        CopySelectedPosition,
        PickPointOnFloor,
        // Simulation
        PauseSimulation,
        AdvanceOneTick,
        SimulationSpeed,
        EnemySightDistance,
        KeepEnemiesActive,
        IndependentAttacks,
        MultiTargetAttacks,
        ForwardMeleeAssist,
        StrictCorpseVisibility,
        QuickShurikenEvasion,
        RepeatDetectionDamage,
        MaximumDetectionBonus,
        ReinforcementCount,
        RandomReinforcementCount,
        WitnessedKillAid,
        ReinforcementLimit,
        BehaviorProfiles,
        CombatProfile,
        UndetectedBehavior,
        PatrolQuickTurns,
        LaterMissionProgression,
        AssignmentSeed,
        GuardCombatOverride,
        GuardIdleOverride,
        AutoCutsceneSpeed,
        Screenshot,
        ResetSimulationTweaks,
        // Lighting
        DynamicLighting,
        DynamicShadows,  // also "Model / weapon shadows"
        FireLights,
        LightRadius,
        LightIntensity,
        AmbientBrightness,
        ShadowResolution,
        LightsPerRegion,
        ShadowedPointLights,
        ShadowFilteringRadius,
        LightSourceSize,
        FlameMotion,
        FlameHeatShimmer,
        PropLights,
        LightSourceMarkers,
        InspectNearestLight,
        MovableLight,
        PlaceLightAtCamera,
        PlaceLightAbovePlayer,
        LightFollowsCamera,
        Light,  // payload: the axis
        BlobShadows,
        PreviewModelShadows,
        // Visual assets
        ReplacementArtwork,
        HighDefinitionText,
        SubtitleLanguage,
        EnglishShuriken,
        ReloadAssetPack,
        // Sky lighting
        TextureReconstruction,
        SmoothModelLighting,
        CharacterContours,
        CoolAmbientTint,
        SunMoonStrength,
        SunMoonColor,
        LightCompassAngle,
        LightElevation,
        ShadowCoverageRadius,
        SkyShadowResolution,
        // Image effects
        ImageEffects,
        HighlightBloom,
        BloomThreshold,
        ContactShading,
        ContactShadingRadius,
        FilmicToneCurve,
        Contrast,
        Saturation,
        WarmCoolBalance,
        ShadowBrightness,
        Vignette,
        Sharpen,
        DistanceFogColor,
        AtmosphericHaze,
    };
    static constexpr size_t kKinds = 307;

    using RumbleAction = morvek_core::effects::RumbleAction;

    constexpr Item() = default;
    constexpr Item(Kind kind) : kind_(kind) {}  // implicit: a kind without payload is an item

    static constexpr Item inventory(uint64_t item) { return {Kind::InventorySlot, item}; }
    static constexpr Item rumble(RumbleAction action) { return {Kind::Rumble, static_cast<uint64_t>(action)}; }
    static constexpr Item teleport(uint64_t axis) { return {Kind::Teleport, axis}; }
    static constexpr Item light(uint64_t axis) { return {Kind::Light, axis}; }

    // The kind's number, 0 to 306.
    constexpr Kind kind() const { return kind_; }
    constexpr bool carries_payload() const {
        return kind_ == Kind::InventorySlot || kind_ == Kind::Rumble || kind_ == Kind::Teleport || kind_ == Kind::Light;
    }
    // The item identifier or the axis; 0 for a kind without payload.
    constexpr uint64_t payload() const { return payload_; }
    // Of a rumble row; meaningless for other kinds.
    constexpr RumbleAction action() const { return static_cast<RumbleAction>(payload_); }

    constexpr bool operator==(const Item& other) const {
        return kind_ == other.kind_ && (!carries_payload() || payload_ == other.payload_);
    }

    // The edits of a persistent row: moves its setting by `steps` or
    // restores its default; false for a row these do not change (tool rows,
    // the gameplay rows the application changes itself), which the caller
    // hands on to its own handling.
    bool change_setting(Settings& settings, int32_t steps) const;
    bool reset_setting(Settings& settings) const;
    // The switch a switch row edits, or null.
    bool* boolean(Settings& settings) const;
    // The number a numeric row edits, or null; a rumble row's entry is
    // inserted at 100 when the map holds none.
    uint16_t* number(Settings& settings) const;
    // The range of a numeric row, also of those the application or the
    // debug tools change.
    std::optional<Slider> slider() const;

    // Binary form: the kind as a varint, then the payload of the four kinds
    // that carry one (a rumble action as one byte, the others as varints).
    void codec_write(morvek_assets::codec::Writer& w) const;
    morvek_assets::Status codec_read(morvek_assets::codec::Reader& r);

private:
    constexpr Item(Kind kind, uint64_t payload) : kind_(kind), payload_(payload) {}

    Kind kind_ = Kind::JpMissionSelection;
    uint64_t payload_ = 0;  // kept 0 for kinds without one
};

// One persistent switch, stated once: its row's label, the field it turns
// on and off, and its help. Its default is its field's.
struct SwitchRow {
    Item::Kind kind;
    std::string_view label;
    bool& (*field)(Settings&);
    std::string_view help;
};

// The switch a kind turns, or null.
const SwitchRow* switch_row(Item::Kind kind);

// How a numeric row's value reads: the stored number times its range's
// scale, then `suffix`; with "+" before it (Plus); as a clock time from
// minutes (Clock); as a factor from hundredths, "1.25x" (Hundredths).
// `zero`, when given, stands for 0.
struct NumberText {
    enum class Shown : uint8_t { Plain, Plus, Clock, Hundredths };
    Shown shown = Shown::Plain;
    std::string_view suffix;
    std::string_view zero;
};

// One persistent numeric setting, stated once: its row's label, the field
// it edits, its range, the period of a value that wraps instead of clamping
// (else 0), how its value reads and its help (empty: built where the row is
// listed). Its default is its field's.
struct NumberRow {
    Item::Kind kind;
    std::string_view label;
    uint16_t& (*field)(Settings&);
    Slider range;
    uint16_t period = 0;
    NumberText text;
    std::string_view help;
};

// The numeric setting a kind edits, or null.
const NumberRow* number_row(Item::Kind kind);
// A value as its row shows it.
std::string number_text(const NumberRow& row, uint16_t value);
// Every numeric setting into its range; a wrapping one modulo its period.
void clamp_numbers(Settings& settings);

// One displayed line of a page, built fresh whenever a page is listed.
struct Row {
    Item item;
    std::string_view label;  // fixed, or an inventory slot's name
    std::string value;
    std::string_view help;
};

// The 35 rows whose items are buttons rather than values: only confirm and
// Start press them.
bool action_row(const Item& item);

// An (identifier, display name) pair of a choice list.
struct Entry {
    std::string key;
    std::string label;
    bool operator==(const Entry&) const = default;
};

// An exact value being typed for a row that takes one.
struct Editing {
    Item item;
    std::string text;
    bool operator==(const Editing&) const = default;
};

// The settings window's state, kept by its owner for the window's life.
struct Menu {
    // Navigation.
    Page page = Page::General;
    size_t selected = 0;
    std::optional<Item> hovered;
    bool moved = false;  // scroll the selection into view next frame
    std::optional<Editing> editing;
    std::string notice;  // the status line

    // The window.
    bool open = false;
    bool subwindow_open = false;  // a secondary window is in front
    bool picker_open = false;
    bool touch_open = false;
    uint64_t download_generation = 0;  // the last artwork download acted on
    // The screen the window was last drawn on (0 before it ever was).
    float drawn_width = 0;
    float drawn_height = 0;
    campaign_saves::menu::Manager campaign_saves;
    std::vector<Entry> bodies;
    std::vector<Entry> movesets;
    std::vector<Entry> equipment_sets;
    std::vector<Entry> voices;
    std::string moveset_search;
    std::string equipment_search;
    std::string voice_search;

    // The page body.
    std::string model_folder;
    uint16_t weather_preview = 0;  // elapsed seconds
    std::string artwork_status;

    // The actor tools.
    std::string spawn_key;
    std::vector<Entry> actor_catalog;
    std::string actor_search;
    int16_t spawn_facing = 0;  // whole degrees

    bool operator==(const Menu&) const = default;

    // Moves by `n` pages, wrapping, and resets the page state.
    void step_page(int32_t n);
    // Shows `target` and resets the page state, also when it is shown now.
    void select_page(Page target);

private:
    void reset_page_state();
};

}  // namespace morvek_pc::settings::menu
