// Build tool: writes dlib's frontal face detector, serialised, as a C++ source of its bytes
// (vn::kFrontalFaceDetectorBytes). dlib keeps the detector compressed and unpacks it in about
// 0.3 s; read from its serialised bytes it takes a few milliseconds.
//
//   vx_serialise_frontal_face_detector OUT.cpp
#include <cstdio>
#include <fstream>
#include <sstream>

#include <dlib/image_processing/frontal_face_detector.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.cpp\n", argv[0]);
        return 2;
    }
    std::ostringstream serialised;
    dlib::serialize(dlib::get_frontal_face_detector(), serialised);
    const std::string bytes = serialised.str();

    std::ofstream out(argv[1]);
    out << "// Made at build time by SerialiseFrontalFaceDetector: dlib's frontal face detector, serialised.\n"
           "#include <cstddef>\n\nnamespace vn {\n\nextern const unsigned char kFrontalFaceDetectorBytes[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) out << (i % 24 ? "" : "\n") << int(static_cast<unsigned char>(bytes[i])) << ',';
    out << "};\nextern const std::size_t kFrontalFaceDetectorSize = sizeof(kFrontalFaceDetectorBytes);\n\n}  // namespace vn\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
