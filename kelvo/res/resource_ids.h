// Identifiers of the tool's resources: dialogs, controls, menu commands, strings, pictures.
#pragma once

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_OUTPUT_PREFS = 110;
inline constexpr int IDD_ADVANCED_PREFS = 122;
// Shares 102 with IDR_MAINMENU without a clash, because menus are looked up apart from dialogs,
// through FindMenuResource.
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDD_WORKLOAD_PREFS = 134;
inline constexpr int IDD_DTS_INFO = 135;
inline constexpr int IDD_THERMAL_ZONE_INFO = 127;
inline constexpr int IDD_OSPM_SETTINGS = 128;
inline constexpr int IDD_GRAPH = 140;

// Menus, strings, pictures.
inline constexpr int IDR_MAINMENU = 102;
// The one id for which LoadStringResource has a text.
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDI_MAINICON = 103;
// Icon and bitmap go through the same lookup, FindPictureResource, so these two ids must differ.
inline constexpr int IDB_LOGO = 138;

// Main window controls.
inline constexpr int IDC_OUTPUT_RESULTS = 1000;
// Control ids need to be unique only within their own dialog, and many numbers below return in
// another one. A handler must therefore know which dialog a control belongs to before it acts on
// the number.
inline constexpr int IDC_RESULTS = 1001;
inline constexpr int IDC_CPU1_THROTTLE = 1002;
inline constexpr int IDC_CPU1_TEMP = 1004;
inline constexpr int IDC_START_STOP = 1005;
inline constexpr int IDC_CPU0_WORKLOAD = 1006;
inline constexpr int IDC_CPU1_WORKLOAD = 1007;
// 1012 is also IDC_ORDER_PER_CORE and IDC_OUTPUT_FILE, each in a different dialog.
inline constexpr int IDC_CPU1_THROTTLE_LEVEL = 1012;
inline constexpr int IDC_START_LOGGING = 1013;
inline constexpr int IDC_CPU0_TEMP = 1014;
inline constexpr int IDC_CPU0_LEVEL_LABEL = 1015;
inline constexpr int IDC_CPU1_LEVEL_LABEL = 1017;
inline constexpr int IDC_CPU0_THROTTLE_LABEL = 1018;
inline constexpr int IDC_CPU1_THROTTLE_LABEL = 1019;
inline constexpr int IDC_CPUID_MODEL = 1021;
inline constexpr int IDC_MAX_FREQUENCY = 1022;
inline constexpr int IDC_CPU0_TEMP_LABEL = 1024;
inline constexpr int IDC_CPU0_FREQ_LABEL = 1025;
inline constexpr int IDC_CPU1_TEMP_LABEL = 1026;
inline constexpr int IDC_CPU1_FREQ_LABEL = 1027;
inline constexpr int IDC_CPU1_LEVEL = 1029;
inline constexpr int IDC_PROCESSOR_NAME = 1030;
inline constexpr int IDC_CPU0_FREQ = 1031;
inline constexpr int IDC_CPU1_FREQ = 1032;
inline constexpr int IDC_MONITOR_SECTION = 1033;
inline constexpr int IDC_ZONE_TEMP = 1034;
inline constexpr int IDC_CONTROL_SECTION = 1035;
inline constexpr int IDC_TEST_PROGRESS_LABEL = 1036;
inline constexpr int IDC_TEST_PROGRESS_LOW = 1037;
inline constexpr int IDC_TEST_MODE_GROUP = 1038;
inline constexpr int IDC_TEST_PROGRESS_HIGH = 1039;
// 1040 is also the list of the Thermal Zone Info dialog, IDC_ZONE_LIST.
inline constexpr int IDC_CPU0_CONTROL_GROUP = 1040;
inline constexpr int IDC_CPU1_CONTROL_GROUP = 1041;
inline constexpr int IDC_CPU0_LEVEL = 1043;
inline constexpr int IDC_CPU0_THROTTLE_LEVEL = 1044;
inline constexpr int IDC_CPU0_CSTATE = 1046;
inline constexpr int IDC_CPU1_CSTATE = 1047;
inline constexpr int IDC_CPU0_TM = 1061;
inline constexpr int IDC_CPU0_CSTATE_LABEL = 1062;
inline constexpr int IDC_CPU1_CSTATE_LABEL = 1063;
inline constexpr int IDC_CPU1_TM = 1064;
// 1081 is also IDC_IDLE_BETWEEN in the workload preferences.
inline constexpr int IDC_TEST_PROGRESS = 1081;
inline constexpr int IDC_CPU0_THROTTLE = 1088;

// Workload Test Preferences dialog.
inline constexpr int IDC_ORDER_PER_CORE = 1012;
inline constexpr int IDC_ORDER_PER_LEVEL = 1013;
inline constexpr int IDC_CLEAR_ALL = 1014;
inline constexpr int IDC_SELECT_ALL = 1015;
// With 12 rows and 3 columns the block runs to 1042 + 33 + 2 = 1077. None of those 36 numbers may
// go to another control of this dialog, though only the first has a name here.
inline constexpr int IDC_LEVEL_FIRST = 1042;  // row r, column c: 1042 + 3r + c
// Lies above the block of level boxes, which ends at 1077.
inline constexpr int IDC_CYCLE_INFINITELY = 1080;
inline constexpr int IDC_IDLE_BETWEEN = 1081;

// DTS Information dialog.
inline constexpr int IDC_DTS_LIST = 1060;

// Thermal Zone Info dialog.
inline constexpr int IDC_ZONE_LIST = 1040;
// Names a timer, not a control, so it never has to be told from the IDC numbers.
inline constexpr int IDT_ZONE_REFRESH = 8707;  // its refresh timer

// Temperature Graph window.
inline constexpr int IDC_GRAPH_CHART = 1100;
inline constexpr int IDC_GRAPH_WINDOW = 1101;  // the stretch of time shown
inline constexpr int IDC_GRAPH_PAUSE = 1102;
inline constexpr int IDC_GRAPH_BACK = 1103;
inline constexpr int IDC_GRAPH_FORWARD = 1104;
inline constexpr int IDC_GRAPH_LIVE = 1105;
inline constexpr int IDC_GRAPH_STATUS = 1106;
inline constexpr int IDC_GRAPH_FILE = 1107;
inline constexpr int IDC_GRAPH_BROWSE = 1108;
inline constexpr int IDC_GRAPH_OPEN = 1109;
inline constexpr int IDC_GRAPH_EXPORT = 1110;
// Differs from IDT_ZONE_REFRESH, so the two timers stay distinct even where both are handled
// together.
inline constexpr int IDT_GRAPH_REDRAW = 8708;  // its redraw timer

// Output Preferences dialog.
inline constexpr int IDC_APPEND_RESULTS = 1009;
inline constexpr int IDC_APPEND_LOG = 1010;
inline constexpr int IDC_LOG_TO_PORT = 1011;
// The two edits reuse 1012 and 1013 from the main window and the workload preferences.
inline constexpr int IDC_OUTPUT_FILE = 1012;
inline constexpr int IDC_LOG_FILE = 1013;

// Advanced Preferences dialog.
inline constexpr int IDC_TEST_DURATION = 1022;
// From here to IDC_RUN_MAX_TEST the numbers run through the range of the main window's labels:
// 1024, for one, is IDC_CPU0_TEMP_LABEL there.
inline constexpr int IDC_POLL_PERIOD = 1023;
inline constexpr int IDC_MODE_MONITOR = 1024;
inline constexpr int IDC_MODE_WORKLOAD = 1025;
inline constexpr int IDC_POLL_FOR_CHANGES = 1026;
inline constexpr int IDC_RUN_MAX_TEST = 1027;
inline constexpr int IDC_THERMAL_ZONE = 1041;
// This and the next number are the C-state labels in the main window.
inline constexpr int IDC_CHIPSET_MODULATION = 1062;
inline constexpr int IDC_PROCESSOR_MODULATION = 1063;
inline constexpr int IDC_DURATION_SECONDS = 1078;
inline constexpr int IDC_DURATION_MINUTES = 1079;

// OSPM Settings dialog.
inline constexpr int IDC_SELECT_DEFAULT_CONFIG = 3;
// The buttons 3 to 5 follow 1 and 2, which this dialog uses for OK and Cancel; a new button must
// avoid all five.
inline constexpr int IDC_SELECT_MAX_CONFIG = 4;
inline constexpr int IDC_APPLY = 5;
inline constexpr int IDC_FAN_THROTTLE_TOLERANCE = 1045;
inline constexpr int IDC_THERMAL_CONTROL = 1046;
inline constexpr int IDC_OPTIMIZE_FOR_POWER = 1047;
inline constexpr int IDC_DYNAMIC_THROTTLE = 1048;
inline constexpr int IDC_FORCED_THROTTLE = 1049;
inline constexpr int IDC_PROCESSOR_THROTTLE = 1050;
inline constexpr int IDC_MIN_THROTTLE = 1051;
inline constexpr int IDC_POWER_SOURCE = 1052;
// Needs a longer name because IDC_MAX_FREQUENCY already names a main window control, and constants
// share one scope even where their numbers may repeat.
inline constexpr int IDC_OSPM_MAX_FREQUENCY = 1055;
inline constexpr int IDC_MHZ_LIMIT = 1057;
inline constexpr int IDC_MAX_IDLE_STATE = 1058;
inline constexpr int IDC_COOLING_MODE = 1060;

// About box.
inline constexpr int IDC_VERSION = 1009;

// Menu commands.
inline constexpr int ID_FILE_EXIT = 40001;
// Windows delivers menu commands and control notifications through the same message, so command
// ids stay far above the control ids, which end at 1110. They follow no menu order, and the gaps
// between them mean nothing to the code shown here.
inline constexpr int ID_HELP_ABOUT = 40008;
inline constexpr int ID_OUTPUT_RESULTS = 40009;
inline constexpr int ID_OUTPUT_PREFERENCES = 40011;
inline constexpr int ID_SHOW_OSPM_SETTINGS = 40014;
inline constexpr int ID_THERMAL_ZONE_INFO = 40015;
inline constexpr int ID_ADVANCED_PREFERENCES = 40020;
inline constexpr int ID_CLEAR_RESULTS = 40024;
inline constexpr int ID_USE_POLLEX_LIBRARY = 40025;
inline constexpr int ID_OSPM_SETTINGS = 40026;
inline constexpr int ID_HELP_CONTENTS = 40027;
// This and the next id come from a lower range than the other commands but are just as unique
// among them.
inline constexpr int ID_DTS_INFO = 32771;
inline constexpr int ID_TEMPERATURE_GRAPH = 32772;

// System menu command of the About entry.
inline constexpr int IDM_ABOUTBOX = 0x0010;
