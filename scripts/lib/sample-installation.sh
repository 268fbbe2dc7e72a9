# Lays out a sample Quorvane installation for the demo and the tour.
#   make_sample_installation DIR
# leaves, under DIR (an absolute path):
#   Windows/win.ini                        [Quorvane] ProgramPath=DIR/Quorvane
#   Windows/msagent/chars/Merlin.acs       the assistant's character file
#   Quorvane/Client.ini                    [Registration] ParentDataPath, VersionNumber
#   Quorvane/Data/                         the product's data folder
#   Patchwell/patchwell                    the program, with PatchwellDefaults.ini beside it
# Run the program with WINDIR=DIR/Windows.
# Needs: the build in build/ (PATCHWELL_BIN, PATCHWELL_CHARACTER set by the caller).

make_sample_installation() {
  local dir=$1
  rm -rf "$dir"
  mkdir -p "$dir/Windows/msagent/chars" "$dir/Quorvane/Data" "$dir/Patchwell"
  printf '[Quorvane]\r\nProgramPath=%s\r\n' "$dir/Quorvane" > "$dir/Windows/win.ini"
  printf '[Registration]\r\nParentDataPath=%s\r\nVersionNumber=3.25\r\n' "$dir/Quorvane/Data" > "$dir/Quorvane/Client.ini"
  cp "$PATCHWELL_CHARACTER" "$dir/Windows/msagent/chars/Merlin.acs"
  cp "$PATCHWELL_BIN/patchwell" "$dir/Patchwell/patchwell"
  cp assets/demo/PatchwellDefaults.ini "$dir/Patchwell/PatchwellDefaults.ini"
}
