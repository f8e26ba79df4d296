// Placeholder translation unit; the cipher lives in this folder.
namespace cardseal {
}
