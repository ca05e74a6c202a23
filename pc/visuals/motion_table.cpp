// The built-in secondary-motion rule table: the heroes' hair, loose cloth
// and carried equipment of both games, keyed by model identity.
#include <string_view>

#include "pc/visuals/motion.h"

namespace morvek_pc::visuals::motion {

std::string_view builtin_rules() {
    static constexpr std::string_view kDocument = R"json(
{
  "actors/0000/0": [
    {
      "kind": "cloth",
      "axis": [
        0,
        1,
        0
      ],
      "start": 0,
      "end": 152,
      "anchor": [
        0,
        130,
        70
      ],
      "limit": 20,
      "materials": [
        "1269624e0694bad9539ced56bf817ee2",
        "11b6f36247e6edeca9c2a5c0dde41259",
        "6c2a74a169eecbe6d2ff58637deac63d"
      ]
    }
  ],
  "actors/0000/1": [
    {
      "kind": "equipment",
      "axis": [
        0,
        1,
        0
      ],
      "start": -300,
      "end": 32,
      "anchor": [
        0,
        -50,
        220
      ],
      "limit": 5,
      "materials": [
        "3c9b31cd9b09be3e58693c36706e3d89"
      ]
    }
  ],
  "actors/0000/2": [
    {
      "kind": "hair",
      "axis": [
        0,
        -1,
        0
      ],
      "start": 105,
      "end": 161,
      "anchor": [
        0,
        -155,
        0
      ],
      "limit": 8,
      "materials": [
        "6302e7faed3a7db7e92b405083abe4f0",
        "bafc4375cd591e054b205aa694a2439d"
      ]
    }
  ],
  "actors/0002/0": [
    {
      "kind": "cloth",
      "axis": [
        0,
        1,
        0
      ],
      "start": 0,
      "end": 152,
      "anchor": [
        0,
        130,
        70
      ],
      "limit": 20,
      "materials": [
        "1269624e0694bad9539ced56bf817ee2",
        "11b6f36247e6edeca9c2a5c0dde41259",
        "6c2a74a169eecbe6d2ff58637deac63d"
      ]
    }
  ],
  "actors/0002/1": [
    {
      "kind": "equipment",
      "axis": [
        0,
        1,
        0
      ],
      "start": -300,
      "end": 32,
      "anchor": [
        0,
        -50,
        220
      ],
      "limit": 5,
      "materials": [
        "3c9b31cd9b09be3e58693c36706e3d89"
      ]
    }
  ],
  "actors/0002/2": [
    {
      "kind": "hair",
      "axis": [
        0,
        -1,
        0
      ],
      "start": 105,
      "end": 161,
      "anchor": [
        0,
        -155,
        0
      ],
      "limit": 8,
      "materials": [
        "6302e7faed3a7db7e92b405083abe4f0",
        "bafc4375cd591e054b205aa694a2439d"
      ]
    }
  ],
  "actors/0001/0": [
    {
      "kind": "cloth",
      "axis": [
        1,
        0,
        0
      ],
      "start": 145,
      "end": 263,
      "anchor": [
        230,
        -40,
        110
      ],
      "limit": 20,
      "absolute": true,
      "materials": [
        "da9ce2637d4bbd3e7ef01dcb297cfdff"
      ]
    }
  ],
  "actors/0001/2": [
    {
      "kind": "hair",
      "axis": [
        0,
        0,
        1
      ],
      "start": 30,
      "end": 165,
      "anchor": [
        100,
        -80,
        130
      ],
      "limit": 25,
      "materials": [
        "125bf04f46edcffb7cf0ddb89436485a"
      ]
    }
  ],
  "actors/0003/0": [
    {
      "kind": "cloth",
      "axis": [
        1,
        0,
        0
      ],
      "start": 145,
      "end": 263,
      "anchor": [
        230,
        -40,
        110
      ],
      "limit": 20,
      "absolute": true,
      "materials": [
        "da9ce2637d4bbd3e7ef01dcb297cfdff"
      ]
    }
  ],
  "actors/0003/2": [
    {
      "kind": "hair",
      "axis": [
        0,
        0,
        1
      ],
      "start": 30,
      "end": 165,
      "anchor": [
        100,
        -80,
        130
      ],
      "limit": 25,
      "materials": [
        "125bf04f46edcffb7cf0ddb89436485a"
      ]
    }
  ],
  "morvek2/actors/vendaryo/2": [
    {
      "kind": "hair",
      "axis": [
        0,
        -1,
        0
      ],
      "start": 105,
      "end": 190,
      "anchor": [
        0,
        -155,
        0
      ],
      "limit": 8,
      "materials": [
        "c026726825baca3d085ac3baacfee720",
        "99887082efa8855af2054997d64e2a44",
        "46950965b135e9a1777e430e090bdddd",
        "481b39b8ef0aa6365fc75596bf5cdb9e"
      ]
    }
  ],
  "morvek2/actors/vendaryo/1": [
    {
      "kind": "equipment",
      "axis": [
        1,
        0,
        0
      ],
      "start": 80,
      "end": 161,
      "anchor": [
        120,
        -430,
        70
      ],
      "limit": 5,
      "materials": [
        "8ae5a011fda229f178fd135c316c2156"
      ]
    }
  ],
  "morvek2/actors/quira/2": [
    {
      "kind": "hair",
      "axis": [
        0,
        0,
        1
      ],
      "start": 60,
      "end": 194,
      "anchor": [
        80,
        -70,
        130
      ],
      "limit": 20,
      "materials": [
        "4f11c15acf5ecf684d59d1959d0214c6",
        "bfdbe64fb2d2671731a7681b6637d60f"
      ]
    }
  ],
  "morvek2/actors/quira/1": [
    {
      "kind": "cloth",
      "axis": [
        0,
        1,
        0
      ],
      "start": 0,
      "end": 147,
      "anchor": [
        0,
        100,
        170
      ],
      "limit": 18,
      "materials": [
        "b0e03934ae48f59d35c8200f3389c9bf"
      ]
    }
  ],
  "morvek2/actors/quiraa/2": [
    {
      "kind": "hair",
      "axis": [
        0,
        0,
        1
      ],
      "start": 60,
      "end": 194,
      "anchor": [
        80,
        -70,
        130
      ],
      "limit": 20,
      "materials": [
        "0b1e07a648b40552004bd702d17f70cc",
        "a4f8f2b40100a6768f9ad145fc65c3c2"
      ]
    }
  ],
  "morvek2/actors/brenomar/15": [
    {
      "kind": "hair",
      "axis": [
        0,
        1,
        0
      ],
      "start": 35,
      "end": 286,
      "anchor": [
        0,
        180,
        85
      ],
      "limit": 25,
      "materials": [
        "052e6f7093623eb0c093a33c4751e66d"
      ]
    }
  ],
  "morvek2/actors/brenomar/2": [
    {
      "kind": "hair",
      "axis": [
        0,
        1,
        0
      ],
      "start": 70,
      "end": 278,
      "anchor": [
        0,
        180,
        150
      ],
      "limit": 25,
      "materials": [
        "052e6f7093623eb0c093a33c4751e66d"
      ]
    }
  ],
  "morvek2/actors/bren2/15": [
    {
      "kind": "hair",
      "axis": [
        0,
        1,
        0
      ],
      "start": 35,
      "end": 286,
      "anchor": [
        0,
        180,
        85
      ],
      "limit": 25,
      "materials": [
        "052e6f7093623eb0c093a33c4751e66d"
      ]
    }
  ],
  "morvek2/actors/bren2/2": [
    {
      "kind": "hair",
      "axis": [
        0,
        1,
        0
      ],
      "start": 70,
      "end": 278,
      "anchor": [
        0,
        180,
        150
      ],
      "limit": 25,
      "materials": [
        "052e6f7093623eb0c093a33c4751e66d"
      ]
    }
  ],
  "morvek2/actors/bren2_m/15": [
    {
      "kind": "hair",
      "axis": [
        0,
        1,
        0
      ],
      "start": 35,
      "end": 286,
      "anchor": [
        0,
        180,
        85
      ],
      "limit": 25,
      "materials": [
        "052e6f7093623eb0c093a33c4751e66d"
      ]
    }
  ],
  "morvek2/actors/bren2_m/2": [
    {
      "kind": "hair",
      "axis": [
        0,
        1,
        0
      ],
      "start": 70,
      "end": 278,
      "anchor": [
        0,
        180,
        150
      ],
      "limit": 25,
      "materials": [
        "052e6f7093623eb0c093a33c4751e66d"
      ]
    }
  ]
}
)json";
    return kDocument.substr(1);
}

}  // namespace morvek_pc::visuals::motion
