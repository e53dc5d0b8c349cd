# The notes the screen-reader findings were made with, oldest first: a short one, one of two lines,
# and one of 250 characters that the list cuts at its edge. Source it; pass "${finding_notes[@]}"
# to prepare_notebook.
finding_notes=(
    "Купить молоко"
    "Позвонить маме
в субботу после обеда"
    "Молочные продукты на неделю: молоко, кефир, творог, сметана и сыр; ещё хлеб, яйца, яблоки, гречка, рис, макароны, чай, кофе и сахар, соль, масло, овощи для супа, зелень, лимоны, бананы и печенье к чаю для гостей в субботу вечером после концерта в ДК."
)
