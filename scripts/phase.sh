# Sourced by the build and test scripts: `phase NAME command...` runs the command and prints how
# long it took, so a slow CI run shows where its time went.
phase() {
    local name=$1
    shift
    local start=$SECONDS
    "$@"
    echo "[phase] $name: $((SECONDS - start)) s"
}
