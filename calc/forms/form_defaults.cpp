// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/forms/form_defaults.hpp"

namespace morvanta {

// The header's extern declaration gives this constant external linkage; without it a const at
// namespace scope would be local to this file.
const char* const kDefaultDeclarations = "a,b,c,d,f,g,h,j,k,l,m,o,p,q,r,s,t,u,v,w,x,y,z";

MainForm MainForm::defaults() {
  // Rows 3 and 4 (EditBox31 to EditBox42) are left unset, so they start as empty strings.
  MainForm f;
  f.EditBox11 = "a*sin(x)+b*y+log(c)";
  f.EditBox12 = "j";
  f.EditBox21 = "g*sin(x)+h*y+r-exp(y)";
  f.EditBox22 = "k";
  f.EditBox3 = kDefaultDeclarations;
  f.EditBox4 = "x,y";
  f.EditBox5 = "a,b,c,d,e,f,g,h,r,j,k,l=5,-4,0.5,8,7,-6,10,14,4,9,7,74";
  return f;
}

ToolForm ToolForm::defaults(ToolKind kind) {
  ToolForm f;
  f.EditBox3 = kDefaultDeclarations;
  // EditBox5 stays empty for Differentiation; a kind without a case here would get just the
  // declaration list.
  switch (kind) {
    case ToolKind::Differentiation:
      f.EditBox1 = "(x+a)**2-b*x-log(c*x)";
      f.EditBox4 = "x";
      break;
    case ToolKind::Integration:
      f.EditBox1 = "exp(-x**2)";
      f.EditBox4 = "x";
      f.EditBox5 = "-oo,oo";
      break;
    case ToolKind::Series:
      f.EditBox1 = "1/k**2";
      f.EditBox4 = "k";
      f.EditBox5 = "1,oo";
      break;
  }
  return f;
}

}  // namespace morvanta
