// The benchmarks' one-mesh input: every third-level mesh of one first-level mesh, 6400
// records, made by bench/mesh_file_generator once per process and held in memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace zubrik::bench {

inline const std::string& one_mesh_file() {
  static const std::string file = [] {
    const std::string path = "/tmp/zubrik_micro_bench_mesh_" + std::to_string(::getpid()) + ".txt";
    const std::string command = std::string(ZUBRIK_MESH_FILE_GENERATOR) + " 1 " + path;
    if (std::system(command.c_str()) != 0) std::abort();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::remove(path.c_str());
    return bytes.str();
  }();
  return file;
}

}  // namespace zubrik::bench
