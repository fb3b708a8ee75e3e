// A layout that uses every property the shipped forms use, read into the model.
#include <gtest/gtest.h>

#include "Sample.h"
#include "headless.h"
#include "headless_reset.h"
#include "vcl.h"

namespace {

class SampleLayoutTest : public ::testing::Test {
 protected:
  // Each test starts from a cleared headless state and makes the form through Application, which
  // sets the global SampleForm; the fixture keeps its own copy.
  void SetUp() override {
    tarvelle::test::ResetHeadless();
    Application->CreateForm(SampleForm);
    form = SampleForm;
  }
  // Clears the state and the global again, so the next test does not see this form.
  void TearDown() override {
    tarvelle::test::ResetHeadless();
    SampleForm = nullptr;
  }

  TSampleForm* form = nullptr;
};

// TSampleForm comes from the layout header. Font compares all five fields at once, with an empty
// style set.
TEST_F(SampleLayoutTest, FormTakesItsPropertiesAndClassName) {
  EXPECT_EQ(form->ClassName(), "TSampleForm");
  EXPECT_EQ(form->Name, u"SampleForm");
  EXPECT_EQ(form->Left, 12);
  EXPECT_EQ(form->Top, 34);
  EXPECT_EQ(form->BorderIcons, (TBorderIcons{biSystemMenu, biMinimize}));
  EXPECT_EQ(form->BorderStyle, bsSingle);
  EXPECT_EQ(form->Caption, u"Sample");
  EXPECT_EQ(form->ClientHeight, 215);
  EXPECT_EQ(form->ClientWidth, 479);
  EXPECT_EQ(form->Color, clWindow);
  EXPECT_EQ(form->Font, (TFont{u"Consolas", -16, clWindowText, ANSI_CHARSET, {}}));
  EXPECT_EQ(form->FormStyle, fsStayOnTop);
  EXPECT_EQ(form->Position, poScreenCenter);
  EXPECT_EQ(form->PixelsPerInch, 120);
  EXPECT_EQ(form->TextHeight, 19);
}

// Right after CreateForm the form is visible and is the headless backend's front form.
TEST_F(SampleLayoutTest, VisibleFormIsShownWhenCreated) {
  EXPECT_TRUE(form->Visible);
  EXPECT_EQ(vcl::headless::FrontForm(), form);
}

// Controls() holds only controls, in the order the layout writes them; OpenDialog1 and the menu
// are components but are not in it.
TEST_F(SampleLayoutTest, ControlsKeepLayoutOrderAndBelongToTheForm) {
  const std::vector<TControl*> expected{form->Label1,  form->Edit1,     form->Button1,   form->Button2,
                                        form->Button3, form->CheckBox1, form->StatusBar1};
  EXPECT_EQ(form->Controls(), expected);
  for (const TControl* control : form->Controls()) {
    EXPECT_EQ(control->Owner, form);
    EXPECT_EQ(control->ParentForm(), form);
  }
}

// Values as the layout writes them; CheckBox1's caption keeps its trailing space.
TEST_F(SampleLayoutTest, ControlsTakeTheirProperties) {
  EXPECT_EQ(form->Label1->Caption, u"Please select the file");
  EXPECT_EQ(form->Label1->Left, 8);
  EXPECT_EQ(form->Label1->Top, 16);
  EXPECT_EQ(form->Label1->Width, 369);
  EXPECT_EQ(form->Label1->Height, 19);
  EXPECT_FALSE(form->Edit1->AutoSize);
  EXPECT_EQ(form->Button1->Caption, u"Connect");
  EXPECT_TRUE(form->Button1->Enabled);
  EXPECT_TRUE(form->Button1->Visible);
  EXPECT_EQ(form->Button2->Caption, u"Merge start");
  EXPECT_FALSE(form->Button2->Enabled);
  EXPECT_EQ(form->CheckBox1->Caption, u"Pre-AMP ");
  EXPECT_TRUE(form->CheckBox1->Checked);
  EXPECT_TRUE(form->CheckBox1->Enabled);
  EXPECT_TRUE(form->StatusBar1->SimplePanel);
  EXPECT_EQ(form->OpenDialog1->Filter, u"*.psr|*.psr");
  EXPECT_EQ(form->OpenDialog1->Title, u"Select the file");
}

// TabOrder keeps the written numbers, gaps included (0, 2, 3, 4, 6), and Label1, with none
// written, reads -1.
TEST_F(SampleLayoutTest, TabOrdersAsWrittenAndNoneWhereUnset) {
  EXPECT_EQ(form->Button1->TabOrder, 0);
  EXPECT_EQ(form->Edit1->TabOrder, 2);
  EXPECT_EQ(form->Button3->TabOrder, 3);
  EXPECT_EQ(form->Button2->TabOrder, 4);
  EXPECT_EQ(form->CheckBox1->TabOrder, 6);
  EXPECT_EQ(form->Label1->TabOrder, -1);
}

// With ParentFont false the label keeps its own bold italic font. With it true, EffectiveFont
// returns the form's Font object itself, which is why the test compares addresses.
TEST_F(SampleLayoutTest, ParentFontDecidesTheEffectiveFont) {
  const TFont bold{u"Consolas", -16, clWindowText, ANSI_CHARSET, {fsBold, fsItalic}};
  EXPECT_FALSE(form->Label1->ParentFont);
  EXPECT_EQ(form->Label1->EffectiveFont(), bold);
  EXPECT_TRUE(form->Edit1->ParentFont);
  EXPECT_EQ(&form->Edit1->EffectiveFont(), &form->Font);
  form->Font.Height = -20;  // followed, not copied
  EXPECT_EQ(form->Button1->EffectiveFont().Height, -20);
  EXPECT_EQ(form->Label1->EffectiveFont().Height, -16);
}

// Menu points at MainMenu1, which holds the item tree. Exit1 is reached through Items to check the
// tree's links, and every menu part is owned by the form.
TEST_F(SampleLayoutTest, MenuTreeIsOwnedByTheFormAndReferencedByMenu) {
  EXPECT_EQ(form->Menu, form->MainMenu1);
  ASSERT_EQ(form->MainMenu1->Items, std::vector<TMenuItem*>{form->F1});
  EXPECT_EQ(form->F1->Caption, u"Help");
  ASSERT_EQ(form->F1->Items.size(), 2u);
  EXPECT_EQ(form->F1->Items[0], form->Howto1);
  const TMenuItem* exit = form->F1->Items[1];
  EXPECT_EQ(exit->Name, u"Exit1");
  EXPECT_EQ(exit->Caption, u"Exit");
  EXPECT_FALSE(exit->Enabled);
  EXPECT_TRUE(form->Howto1->Enabled);
  const std::vector<const TComponent*> menu_components{form->MainMenu1, form->F1, form->Howto1, exit};
  for (const TComponent* component : menu_components) {
    EXPECT_EQ(component->Owner, form);
  }
}

// Calls each handler as the backend would. Button2 is disabled, yet a direct OnClick still runs
// its handler and sets the label. The dialog answer is queued before Button3, so Execute returns
// it. Checked stays true because calling OnClick does not toggle it.
TEST_F(SampleLayoutTest, HandlersAreBoundByName) {
  form->Button1->OnClick(form->Button1);
  form->Button2->OnClick(form->Button2);
  form->CheckBox1->OnClick(form->CheckBox1);
  vcl::headless::AnswerOpenDialog(u"/data/chosen.psr");
  form->Button3->OnClick(form->Button3);
  form->Howto1->OnClick(form->Howto1);
  TCloseAction action = caHide;
  form->OnClose(form, action);
  EXPECT_EQ(form->button_clicks, 1);
  EXPECT_EQ(form->Label1->Caption, kDisabledClickedCaption);
  EXPECT_EQ(form->checked_at_click, std::vector<bool>{true});
  EXPECT_EQ(form->Edit1->Text, u"/data/chosen.psr");
  EXPECT_EQ(form->howto_picks, 1);
  EXPECT_EQ(form->close_sender, form);
  EXPECT_FALSE(form->Exit1->OnClick);
}

}  // namespace
