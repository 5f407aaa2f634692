#include "PluginTestSupport.h"
#include "plugin/FxMyParaameter.h"

TEST(ParameterTable, DeclaresTheThirtyOneCallsInOrder) {
    useBuiltPlugInBundle();
    PluginWithHost p;
    EXPECT_TRUE(p.plugin->addParametersWithError(nullptr));
    const std::vector<std::string> expected = {
        "custom 99 [] {} 113",
        "custom 1000 [Analysis Data] {} 3",
        "toggle 999 [Final Cut Pro X] 0 0",
        "popup 1001 [Analysis Target] 0 {Faces|Faces with Landmarks} 0",
        "popup 1005 [Analysis Method] 0 {Detect + Track|Detect + Track 2|Detect Every Frame} 0",
        "int 1002 [Analysis Interval] 1 1 100 1 50 1 0",
        "button 1003 [Start Analysis] startAnalysis 0",
        "percent 1004 [Analysis Progress] 0 0 1 0 1 0.01 1",
        "popup 300 [-----------------] 0 {-----------------} 49",
        "int 1500 [Keep Targets For (Frames)] 0 0 100 0 50 1 0",
        "toggle 1499 [Smart Delay Filter] 1 0",
        "point 1510 [Target Offset] 0 0 0",
        "float 1501 [Target Size] 1 0 100 0 5 0.01 0",
        "float 1502 [Edge Feather] 0 0 100 0 100 0.1 0",
        "popup 1503 [Render Type] 0 {Mosaic|Blur|Solid Color|Text|Bump Lens|Eyes and Jaw} 0",
        "int 1506 [Mosaic Strength] 22 1 100 1 50 1 0",
        "int 1507 [Blur Strength] 20 0 100 0 50 1 2",
        "color 1508 [Target Color] 0 0 1 2",
        "float 1509 [Bump Strength] 1 -5 5 -5 5 0.1 2",
        "string 1504 [Target Text] [\U0001F600] 2",
        "float 2001 [Enlarge Eyes] 0 -5 5 -5 5 0.1 2",
        "float 2003 [Eye Range] 1 0 3 0 3 0.1 2",
        "float 2002 [Slim Face] 0 0 100 0 100 0.1 2",
        "float 2004 [Slimming Range] 1 0 3 0 3 0.1 2",
        "toggle 2000 [Show Landmarks] 0 0",
        "toggle 1505 [Render Targets Only] 0 0",
        "popup 301 [-----------------] 0 {-----------------} 49",
        "group 196 [Updates and More] 0",
        "button 503 [Check for Updates] to_UpdateManagerWin 0",
        "button 504 [More Plug-ins] more_excellent_app 0",
        "endgroup",
    };
    EXPECT_EQ(p.host->calls, expected);

    // A second instance reuses the titles built for the first, whatever the language now.
    ::setenv("LANGUAGE", "zh_CN", 1);
    PluginWithHost second;
    second.plugin->addParametersWithError(nullptr);
    EXPECT_EQ(second.host->calls[14], "popup 1503 [目标渲染类型] 0 {Mosaic|Blur|Solid Color|Text|Bump Lens|Eyes and Jaw} 0");
    ::setenv("LANGUAGE", "en", 1);
}

TEST(ParameterTable, ButtonsCallTheirActionsWhileTheInstanceLives) {
    useBuiltPlugInBundle();
    auto host = std::make_shared<RecordingHost>();
    printedBy([&] {
        auto plugin = VexiloPlugIn::make(host);
        plugin->addParametersWithError(nullptr);
    });
    host->calls.clear();
    EXPECT_EQ(printedBy([&] { host->buttons[1003].invoke(); }), "");  // instance gone: nothing happens
    EXPECT_TRUE(host->calls.empty());

    PluginWithHost p;
    p.plugin->addParametersWithError(nullptr);
    EXPECT_EQ(printedBy([&] { p.host->buttons[1003].invoke(); }), "开始分析\n");
}

TEST(ParameterRecords, DefaultsDifferWhereTheyShould) {
    const FxMyParaameter record;
    const FxMyParaameter_toMetal gpu;
    EXPECT_EQ(record.xr_text, "\U0001F600");
    EXPECT_EQ(gpu.xr_text, "\U0001F972");
    EXPECT_TRUE(record.xr_gl_delay);
    EXPECT_FALSE(record.xr_onlyGoals);
    EXPECT_FALSE(gpu.xr_gl_delay);
    EXPECT_TRUE(gpu.xr_onlyGoals);
    EXPECT_EQ(gpu.xr_type_pixel, 1);
    EXPECT_EQ(gpu.xr_type_CCM, 0.0);
}

TEST(ParameterRecords, ConversionCopiesValuesButNotTheText) {
    FxMyParaameter r;
    r.xr_text = "abc";
    r.is_fcpx = true;
    r.analysisCompleted = true;
    r.sb_type = 1;
    r.sb_interval = 3;
    r.sb_delay = 4;
    r.xr_gl_delay = false;
    r.xr_radius = 2.5;
    r.xr_radius_Blur = 7;
    r.xr_type = 5;
    r.xr_type_pixel = 9;
    r.xr_type_Blur = 11;
    r.xr_type_Solid_r = 0.1;
    r.xr_type_Solid_g = 0.2;
    r.xr_type_Solid_b = 0.3;
    r.xr_type_CCM = -2;
    r.xr_onlyGoals = true;
    r.data_facelist_count = 32;
    r.data_string_count = 3;
    r.data_FaceLandmarksList_count = 16;
    r.xr_face_eye = 1.5;
    r.xr_face_jaw = 20;
    r.xr_face_eye_radius = 2;
    r.xr_face_jaw_radius = 0.5;
    r.xr_x_offset = -10;
    r.xr_y_offset = 12;
    r.xr_face_show_MarkPoints = true;
    const FxMyParaameter_toMetal g(r);
    EXPECT_EQ(g.xr_text, "\U0001F972");
    EXPECT_TRUE(g.is_fcpx && g.analysisCompleted && g.xr_onlyGoals && g.xr_face_show_MarkPoints && !g.xr_gl_delay);
    EXPECT_EQ(std::tie(g.sb_type, g.sb_interval, g.sb_delay, g.xr_type, g.xr_type_pixel, g.xr_type_Blur),
              std::tie(r.sb_type, r.sb_interval, r.sb_delay, r.xr_type, r.xr_type_pixel, r.xr_type_Blur));
    EXPECT_EQ(std::tie(g.xr_radius, g.xr_radius_Blur, g.xr_type_Solid_r, g.xr_type_Solid_g, g.xr_type_Solid_b,
                       g.xr_type_CCM, g.xr_face_eye, g.xr_face_jaw, g.xr_face_eye_radius, g.xr_face_jaw_radius,
                       g.xr_x_offset, g.xr_y_offset),
              std::tie(r.xr_radius, r.xr_radius_Blur, r.xr_type_Solid_r, r.xr_type_Solid_g, r.xr_type_Solid_b,
                       r.xr_type_CCM, r.xr_face_eye, r.xr_face_jaw, r.xr_face_eye_radius, r.xr_face_jaw_radius,
                       r.xr_x_offset, r.xr_y_offset));
    EXPECT_EQ(std::tie(g.data_facelist_count, g.data_string_count, g.data_FaceLandmarksList_count),
              std::tie(r.data_facelist_count, r.data_string_count, r.data_FaceLandmarksList_count));
    EXPECT_EQ(g.xr_face_show_MarkPoints_ID, 2000u);
    EXPECT_EQ(g.xr_face_show_MarkPoints_name, "显示标记点");
}
