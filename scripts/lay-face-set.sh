#!/usr/bin/env bash
# Lays out the annotated face set that bench/platform/Vision/FaceSetBenchmark reads, from a
# snapshot (a bare git directory) of the public repository Spinkoo/Face-alignement, which holds
# the AFW photographs (group photos, turned and tilted faces) and the HELEN test and training
# photographs with their human-made 68-point annotations. The training photographs are for
# fitting only (bench/platform/Vision/LandmarkBoxFitting.cpp), never for measuring.
#
#   bash scripts/lay-face-set.sh SNAPSHOT_GIT_DIR [DESTINATION]
#
# DESTINATION defaults to $VEXILO_FACE_SET, else face-set/ in the checkout (ignored by git).
# Layout: DESTINATION/{afw,helen,helen-train}/ID.jpg with ID.txt beside it, one face a line (68 x y pairs in
# image pixels); a photo annotated for several faces is stored once. SOURCE.txt notes where the
# set comes from and under which terms; the set is for measuring only and never enters git.
set -euo pipefail

snapshot="${1:?usage: lay-face-set.sh SNAPSHOT_GIT_DIR [DESTINATION]}"
here="$(cd "$(dirname "$0")/.." && pwd)"
dest="${2:-${VEXILO_FACE_SET:-$here/face-set}}"
git_() { git --git-dir="$snapshot" "$@"; }

commit="$(git_ rev-parse HEAD)"
mkdir -p "$dest"

# lay FOLDER_IN_SNAPSHOT NAME: every ID_N.jpg / ID_N.pts pair becomes face N of photo ID, where
# ID_N.jpg is the photo ID_1.jpg is; where it is another picture (HELEN crops the photo around each
# annotated face, and each face's points are in its own crop's pixels) it is photo ID_N of its own.
lay() {
  local from="$1" name="$2" out="$dest/$2"
  rm -rf "$out"
  mkdir -p "$out"
  git_ ls-tree -r --name-only HEAD "$from/" | grep '\.pts$' | sort | while read -r pts; do
    local base id photo
    base="$(basename "$pts" .pts)"
    id="${base%_*}"
    photo="$id"
    if [[ -f "$out/$id.jpg" && "$(git hash-object "$out/$id.jpg")" != "$(git_ rev-parse "HEAD:${pts%.pts}.jpg")" ]]; then
      photo="$base"
    fi
    [[ -f "$out/$photo.jpg" ]] || git_ cat-file blob "HEAD:${pts%.pts}.jpg" >"$out/$photo.jpg"
    # The points, one face a line; header and brace lines are dropped.
    git_ cat-file blob "HEAD:$pts" | tr -d '\r' | grep -E '^[-0-9.]+ [-0-9.]+$' | tr '\n' ' ' | sed 's/ $/\n/' >>"$out/$photo.txt"
  done
  echo "$name: $(ls "$out" | grep -c '\.jpg$') photos, $(cat "$out"/*.txt | wc -l) faces"
}

lay afw/afw afw
lay helen/testset helen
lay helen/trainset helen-train

cat >"$dest/SOURCE.txt" <<EOF
Annotated face set for measuring the face detection and landmark stand-ins.
Laid out by scripts/lay-face-set.sh from a snapshot of the public repository
Spinkoo/Face-alignement, commit $commit.

afw/   The AFW photographs (Flickr group and single photos, many turned and tilted faces).
helen/ The HELEN test photographs (Flickr portraits and group photos, some grayscale).
helen-train/ HELEN training photographs, for fitting only, never for measuring.
All with the 68-point annotations of the 300-W challenge, made by people.

Terms: the 300-W annotations are provided for research use only; the photographs remain
their Flickr owners' and were collected by the AFW and HELEN authors for research. The set is
used here to measure only: it is never copied into the repository, its tests or releases.
EOF
echo "laid out in $dest"
