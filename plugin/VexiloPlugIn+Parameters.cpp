// Declares the parameter table to the host, in creation order.
#include "Foundation/NSBundle.h"
#include "plugin/ParameterTitles.h"
#include "plugin/VexiloPlugIn.h"

namespace {
constexpr std::uint32_t kSeparator1ID = 300;
constexpr std::uint32_t kSeparator2ID = 301;
constexpr std::uint32_t kUpdateGroupID = 196;
constexpr std::uint32_t kCheckForUpdatesID = 503;
constexpr std::uint32_t kMorePlugInsID = 504;
const std::string kSeparator = "-----------------";
}  // namespace

bool VexiloPlugIn::addParametersWithError(NSError*) {
    auto api = hostAPI<FxParameterCreationAPI_v5>();
    if (!api) return true;
    const FxMyParaameter& p = fx_P;
    const auto L = [](const std::string& key) { return NSLocalizedString(key); };

    api->addCustomParameterWithName("", p.logoview_ID, PlistValue(NSDictionary{}), 113);
    api->addCustomParameterWithName("Analysis Data", p.sb_Data_ID, PlistValue(NSDictionary{}), 3);
    api->addToggleButtonWithName(p.is_fcpx_name, p.is_fcpx_ID, p.is_fcpx, 0);
    api->addPopupMenuWithName(L(p.sb_type_name), p.sb_type_ID, static_cast<std::uint32_t>(p.sb_type),
                              analysisTypeTitles(), 0);
    api->addPopupMenuWithName(L(p.sb_ff_name), p.sb_ff_ID, static_cast<std::uint32_t>(p.sb_ff),
                              analysisMethodTitles(), 0);
    api->addIntSliderWithName(L(p.sb_interval_name), p.sb_interval_ID, p.sb_interval, 1, 100, 1, 50, 1, 0);
    api->addPushButtonWithName(L(p.sb_PushButton_name), p.sb_PushButton_ID,
                               action("startAnalysis", &VexiloPlugIn::startAnalysis), 0);
    api->addPercentSliderWithName(L(p.sb_progress_name), p.sb_progress_ID, 0.0, 0.0, 1.0, 0.0, 1.0, 0.01, 1);
    api->addPopupMenuWithName(L(kSeparator), kSeparator1ID, 0, {kSeparator}, 49);
    api->addIntSliderWithName(L(p.sb_delay_name), p.sb_delay_ID, p.sb_delay, 0, 100, 0, 50, 1, 0);
    api->addToggleButtonWithName(L(p.xr_gl_delay_name), p.xr_gl_delay_ID, p.xr_gl_delay, 0);
    api->addPointParameterWithName(L(p.xr_x_offset_name), p.xr_x_offset_ID, p.xr_x_offset, p.xr_y_offset, 0);
    api->addFloatSliderWithName(L(p.xr_radius_name), p.xr_radius_ID, p.xr_radius, 0.0, 100.0, 0.0, 5.0, 0.01, 0);
    api->addFloatSliderWithName(L(p.xr_radius_Blur_name), p.xr_radius_Blur_ID, p.xr_radius_Blur, 0.0, 100.0, 0.0,
                                100.0, 0.1, 0);
    api->addPopupMenuWithName(L(p.xr_type_name), p.xr_type_ID, static_cast<std::uint32_t>(p.xr_type),
                              renderTypeTitles(), 0);
    api->addIntSliderWithName(L(p.xr_type_pixel_name), p.xr_type_pixel_ID, p.xr_type_pixel, 1, 100, 1, 50, 1, 0);
    api->addIntSliderWithName(L(p.xr_type_Blur_name), p.xr_type_Blur_ID, p.xr_type_Blur, 0, 100, 0, 50, 1, 2);
    api->addColorParameterWithName(L(p.xr_type_Solid_name), p.xr_type_Solid_ID, p.xr_type_Solid_r,
                                   p.xr_type_Solid_g, p.xr_type_Solid_b, 2);
    api->addFloatSliderWithName(L(p.xr_type_CCM_name), p.xr_type_CCM_ID, p.xr_type_CCM, -5.0, 5.0, -5.0, 5.0, 0.1,
                                2);
    api->addStringParameterWithName(L(p.xr_text_name), p.xr_text_ID, p.xr_text, 2);
    api->addFloatSliderWithName(L(p.xr_face_eye_name), p.xr_face_eye_ID, p.xr_face_eye, -5.0, 5.0, -5.0, 5.0, 0.1,
                                2);
    api->addFloatSliderWithName(L(p.xr_face_eye_radius_name), p.xr_face_eye_radius_ID, p.xr_face_eye_radius, 0.0,
                                3.0, 0.0, 3.0, 0.1, 2);
    api->addFloatSliderWithName(L(p.xr_face_jaw_name), p.xr_face_jaw_ID, p.xr_face_jaw, 0.0, 100.0, 0.0, 100.0, 0.1,
                                2);
    api->addFloatSliderWithName(L(p.xr_face_jaw_radius_name), p.xr_face_jaw_radius_ID, p.xr_face_jaw_radius, 0.0,
                                3.0, 0.0, 3.0, 0.1, 2);
    api->addToggleButtonWithName(L(p.xr_face_show_MarkPoints_name), p.xr_face_show_MarkPoints_ID,
                                 p.xr_face_show_MarkPoints, 0);
    api->addToggleButtonWithName(L(p.xr_onlyGoals_name), p.xr_onlyGoals_ID, p.xr_onlyGoals, 0);
    api->addPopupMenuWithName(L(kSeparator), kSeparator2ID, 0, {kSeparator}, 49);
    api->startParameterSubGroup(L("更新与更多"), kUpdateGroupID, 0);
    api->addPushButtonWithName(L("检测更新"), kCheckForUpdatesID,
                               action("to_UpdateManagerWin", &VexiloPlugIn::to_UpdateManagerWin), 0);
    api->addPushButtonWithName(L("更多插件"), kMorePlugInsID,
                               action("more_excellent_app", &VexiloPlugIn::more_excellent_app), 0);
    api->endParameterSubGroup();
    return true;
}
