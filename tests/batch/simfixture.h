#pragma once
// Simulation files for the batch tests: a constant supply of the internal
// metabolite A (step "supply", type 1) and its removal to the external Z
// (step "removal", a one-substrate one-product type chosen per test).
//
// Quantity numbers (2 metabolites, 2 steps): 0, 1 x0; 2, 3 x; 4, 5 flux;
// 6 supply k, 7.. the removal constants. Parameter numbers: 0, 1 x0 (A, Z);
// 2 supply k, 3.. the removal constants; then tend, reltol, abstol, ssres.
#include <string>
#include <vector>

struct SimFixture {
    std::string title = "batch fixture";
    int removalType = 3;  // 3 mass action, 21 Michaelis-Menten, ...
    std::string removalConstants = "0.5";
    std::string supply = "1.0";
    std::string a0 = "0.0";
    // trace dyn npoints endtime reltol abstol ssres adams bdf ss
    std::string optionsA = "0 1 10 10.0 1e-6 1e-12 1e-9 12 5 0";
    // report structure b3 logelast abselast scaledcc unscaledcc
    std::string optionsB = "0 0 0 0 0 0 0";
    // dat sep colwidth titles unscaled when ndatcol append quote (ndatcol from columns)
    std::string optionsC = "1 0 12 0 0 0 %n 0 0";
    std::string datfile = "out.dat";
    std::vector<std::string> columns = {"2 A", "5 J(removal)"};
    // mode samples unused nscan nlink (nscan and nlink from the lines below)
    std::string scanMode = "0 0";
    std::vector<std::string> scans;  // number min max intervals logscan
    std::vector<std::string> links;  // number master operation factor

    std::string text() const {
        std::string c = optionsC;
        c.replace(c.find("%n"), 2, std::to_string(columns.size()));
        std::string s = "version 2.05\n" + title + "\n2 2\n1 -1\n0 1\n1 0 supply\n" + std::to_string(removalType) +
                        " 0 removal\n"
                        "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
                        "-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
                        "0 0\n0 0\n1 A\n0 Z\n"
                        "supply " +
                        supply + "\nremoval " + removalConstants + "\n" + a0 + "\n0.0\nmM s\n" + optionsA + "\n" +
                        optionsB + "\n" + c + "\n" + datfile + "\n";
        for (const auto& col : columns) s += col + "\n";
        s += scanMode + " 0 " + std::to_string(scans.size()) + " " + std::to_string(links.size()) + "\n";
        for (const auto& l : scans) s += l + "\n";
        for (const auto& l : links) s += l + "\n";
        return s;
    }
};
