// Placeholder translation unit; the port map lives here.
namespace vlp::portmap {
}
