// The effect's parameter record (every parameter's identifier, display name and value) and the
// flat record that the GPU image filter reads. Both are values, copied by value.
#pragma once

#include <cstdint>
#include <string>

struct FxMyParaameter {
    bool analysisCompleted = false;
    std::uint32_t logoview_ID = 99;
    bool is_fcpx = false;
    std::uint32_t is_fcpx_ID = 999;
    std::string is_fcpx_name = "Final Cut Pro X";
    std::uint32_t sb_Data_ID = 1000;
    std::string sb_Data_name = "保存数据前端不显示";
    std::int32_t sb_type = 0;
    std::uint32_t sb_type_ID = 1001;
    std::string sb_type_name = "目标分析类型";
    std::int32_t sb_ff = 0;
    std::uint32_t sb_ff_ID = 1005;
    std::string sb_ff_name = "分析方法";
    std::int32_t sb_interval = 1;
    std::uint32_t sb_interval_ID = 1002;
    std::string sb_interval_name = "分析间隔";
    std::uint32_t sb_PushButton_ID = 1003;
    std::string sb_PushButton_name = "开始分析";
    std::int32_t sb_progress = 0;
    std::uint32_t sb_progress_ID = 1004;
    std::string sb_progress_name = "分析进度";
    std::int32_t sb_delay = 0;
    std::uint32_t sb_delay_ID = 1500;
    std::string sb_delay_name = "目标延迟消失";
    bool xr_gl_delay = true;
    std::uint32_t xr_gl_delay_ID = 1499;
    std::string xr_gl_delay_name = "延迟智能过滤";
    double xr_radius = 1.0;
    std::uint32_t xr_radius_ID = 1501;
    std::string xr_radius_name = "目标大小";
    double xr_radius_Blur = 0.0;
    std::uint32_t xr_radius_Blur_ID = 1502;
    std::string xr_radius_Blur_name = "目标边缘羽化";
    std::int32_t xr_type = 0;
    std::uint32_t xr_type_ID = 1503;
    std::string xr_type_name = "目标渲染类型";
    std::int32_t xr_type_pixel = 22;
    std::uint32_t xr_type_pixel_ID = 1506;
    std::string xr_type_pixel_name = "像数化强度";
    std::int32_t xr_type_Blur = 20;
    std::uint32_t xr_type_Blur_ID = 1507;
    std::string xr_type_Blur_name = "模糊强度";
    double xr_type_Solid_r = 0.0;
    double xr_type_Solid_g = 0.0;
    double xr_type_Solid_b = 1.0;
    std::uint32_t xr_type_Solid_ID = 1508;
    std::string xr_type_Solid_name = "目标颜色";
    double xr_type_CCM = 1.0;
    std::uint32_t xr_type_CCM_ID = 1509;
    std::string xr_type_CCM_name = "凹凸镜强度";
    std::string xr_text = "\U0001F600";
    std::uint32_t xr_text_ID = 1504;
    std::string xr_text_name = "目标文字";
    bool xr_onlyGoals = false;
    std::uint32_t xr_onlyGoals_ID = 1505;
    std::string xr_onlyGoals_name = "仅渲染目标";
    double xr_x_offset = 0.0;
    double xr_y_offset = 0.0;
    std::uint32_t xr_x_offset_ID = 1510;
    std::string xr_x_offset_name = "目标位置偏移";
    bool xr_face_show_MarkPoints = false;
    std::uint32_t xr_face_show_MarkPoints_ID = 2000;
    std::string xr_face_show_MarkPoints_name = "显示标记点";
    double xr_face_eye = 0.0;
    std::uint32_t xr_face_eye_ID = 2001;
    std::string xr_face_eye_name = "大眼";
    double xr_face_eye_radius = 1.0;
    std::uint32_t xr_face_eye_radius_ID = 2003;
    std::string xr_face_eye_radius_name = "大眼范围控制";
    double xr_face_jaw = 0.0;
    std::uint32_t xr_face_jaw_ID = 2002;
    std::string xr_face_jaw_name = "瘦脸";
    double xr_face_jaw_radius = 1.0;
    std::uint32_t xr_face_jaw_radius_ID = 2004;
    std::string xr_face_jaw_radius_name = "瘦脸范围控制";
    std::int64_t data_facelist_count = 0;
    std::int64_t data_string_count = 0;
    std::int64_t data_FaceLandmarksList_count = 0;
};

struct FxMyParaameter_toMetal {
    bool is_fcpx = false;
    bool analysisCompleted = false;
    std::int32_t sb_type = 0;
    std::int32_t sb_interval = 1;
    std::int32_t sb_delay = 0;
    bool xr_gl_delay = false;
    double xr_radius = 1.0;
    double xr_radius_Blur = 0.0;
    std::int32_t xr_type = 0;
    std::int32_t xr_type_pixel = 1;
    std::int32_t xr_type_Blur = 0;
    double xr_type_Solid_r = 0.0;
    double xr_type_Solid_g = 0.0;
    double xr_type_Solid_b = 1.0;
    double xr_type_CCM = 0.0;
    std::string xr_text = "\U0001F972";
    bool xr_onlyGoals = true;
    std::int64_t data_facelist_count = 0;
    std::int64_t data_string_count = 0;
    std::int64_t data_FaceLandmarksList_count = 0;
    double xr_face_eye = 0.0;
    double xr_face_jaw = 0.0;
    double xr_face_eye_radius = 1.0;
    double xr_face_jaw_radius = 1.0;
    double xr_x_offset = 0.0;
    double xr_y_offset = 0.0;
    bool xr_face_show_MarkPoints = false;
    std::uint32_t xr_face_show_MarkPoints_ID = 2000;
    std::string xr_face_show_MarkPoints_name = "显示标记点";

    FxMyParaameter_toMetal() = default;
    // The render's conversion: copies the value fields that both records have, except the text,
    // which the caller sets afterwards.
    explicit FxMyParaameter_toMetal(const FxMyParaameter& p);
};
