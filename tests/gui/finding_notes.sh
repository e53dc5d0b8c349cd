# The notes the screen-reader findings were made with, oldest first: a short one, one of two lines,
# and one of 250 characters that the list cuts at its edge. Source it after xvfb_session.sh.
finding_notes=(
    "Купить молоко"
    "Позвонить маме
в субботу после обеда"
    "Молочные продукты на неделю: молоко, кефир, творог, сметана и сыр; ещё хлеб, яйца, яблоки, гречка, рис, макароны, чай, кофе и сахар, соль, масло, овощи для супа, зелень, лимоны, бананы и печенье к чаю для гостей в субботу вечером после концерта в ДК."
)

# Xvfb, the accessibility bus and the program with its accessibility on, over a notebook holding
# the notes above.
start_on_finding_notes() {
    local notebook=$1
    start_xvfb
    start_accessibility_bus
    prepare_notebook "$notebook" "${finding_notes[@]}"
    start_program env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$notebook"
}
